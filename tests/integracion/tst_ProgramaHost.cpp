// The host program end to end, as its user starts it.
#include "Archivos.h"
#include "AvisoDeArranque.h"
#include "BaseDePrueba.h"
#include "ConexionPostgres.h"
#include "ConexionSqlite.h"
#include "VigiaModal.h"

#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The statements of a trace file, in order.
QStringList sentencias(const QString& traza)
{
    QStringList resultado;
    for (const QJsonObject& llamada : LineasDeTraza(traza))
        if (llamada.value(u"llamada"_s) == u"Execute"_s)
            resultado << llamada.value(u"sql"_s).toString();
    return resultado;
}

QString hijos(const char* padre)
{
    return u"SELECT * FROM Grupo_Cuenta_Contable WHERE Gcc_Padre = '%1' "
           "ORDER BY Gcc_Padre, Gcc_Cve_Grupo_Cuenta_Contable "_s.arg(QLatin1String(padre));
}

}  // namespace

// The program run by fallo() must have done as told, or the test stops showing what it did.
#define CORRE(...)                                                                                                     \
    do {                                                                                                               \
        const QString error = fallo(__VA_ARGS__);                                                                      \
        QVERIFY2(error.isEmpty(), qPrintable(error));                                                                  \
    } while (false)

class tst_ProgramaHost : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_salida;

    // The environment of the program as a user has it: its own registry in m_dir, and messages
    // shown, not recorded. Without a display unless `pantalla`.
    QProcessEnvironment entorno(const QProcessEnvironment& cambios, bool pantalla = false) const
    {
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES", "TQ614_MENSAJES"})
            entorno.remove(QLatin1String(variable));
        if (pantalla)
            entorno.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        entorno.insert(u"KES_REGISTRO"_s, ruta("registro.ini"));
        entorno.insert(cambios);
        return entorno;
    }

    // Run from a terminal without a display (over ssh, in a script): the exit code (-1 if it
    // crashed or hung), the output in m_salida.
    int ejecutar(const QStringList& argumentos, const QString& programa = TQ614_HOST,
                 const QProcessEnvironment& cambios = {})
    {
        QProcess proceso;
        const QProcessEnvironment entorno = this->entorno(cambios);
        proceso.setProcessEnvironment(entorno);
        proceso.setProcessChannelMode(QProcess::MergedChannels);
        proceso.start(programa, argumentos);
        if (!proceso.waitForFinished(60000))
            proceso.kill();
        m_salida = QString::fromUtf8(proceso.readAll());
        return proceso.exitStatus() == QProcess::NormalExit ? proceso.exitCode() : -1;
    }
    // Runs the program as ejecutar does: empty if it ended with `codigo` and said every text, else what it did.
    QString fallo(const QStringList& argumentos, int codigo, const QStringList& textos = {},
                  const QProcessEnvironment& cambios = {}, const QString& programa = TQ614_HOST)
    {
        const int obtenido = ejecutar(argumentos, programa, cambios);
        const QString hecho = u"%1: salió con %2\n%3"_s.arg(argumentos.join(u' ')).arg(obtenido).arg(m_salida);
        for (const QString& texto : textos)
            if (!m_salida.contains(texto))
                return u"Falta «%1». "_s.arg(texto) + hecho;
        return obtenido == codigo ? QString() : hecho;
    }
    QString ruta(const char* nombre) const { return m_dir.filePath(QString::fromLatin1(nombre)); }

    // Runs the program as ejecutar does and returns its peak resident memory in kB, as wait4()
    // tells it for that one child.
    long picoDeMemoria(const QStringList& argumentos)
    {
        std::vector<QByteArray> textos{QByteArray(TQ614_HOST)};
        for (const QString& argumento : argumentos)
            textos.push_back(argumento.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& texto : textos)
            argv.push_back(texto.data());
        argv.push_back(nullptr);
        const QByteArray salida = ruta("salida.txt").toLocal8Bit();
        const pid_t hijo = fork();
        if (hijo == 0) {  // only async-signal-safe calls from here on
            const int archivo = open(salida.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(archivo, 1);
            dup2(archivo, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int estado = 0;
        rusage uso{};
        const bool esperado = hijo > 0 && wait4(hijo, &estado, 0, &uso) == hijo;
        m_salida = QString::fromUtf8(LeerArchivo(ruta("salida.txt")));
        m_codigo = esperado && WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
        return esperado ? uso.ru_maxrss : -1;
    }
    int m_codigo = -1;

private slots:
    void initTestCase() { CORRE({u"--registrar"_s}, 0); }

    // Unregistered it loads the component beside it; alone, it says what is missing and what to do.
    void sinRegistrar()
    {
        const QStringList captura{u"--base"_s, ruta("sin-registro.db"), u"--captura"_s, ruta("x.png")};
        CORRE({u"--desregistrar"_s}, 0);
        CORRE(captura, 0);
        QVERIFY(QFile::remove(ruta("x.png")) && QFile::copy(TQ614_HOST, ruta("tq614-host")));
        CORRE(captura, 1, {u"No se encuentra el componente TQ614"_s, u"--registrar"_s}, {}, ruta("tq614-host"));
        QVERIFY(!QFileInfo::exists(ruta("x.png")));
        CORRE({u"--registrar"_s}, 0);
    }

    // Files no catalogue comes in: each refused with a clear message, in bounded memory, nothing
    // written. A 32 MB file of malformed lines would once keep every error.
    void archivosHostiles_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<long>("margenKb");  // over the peak of importing a small good file
        const QString malformado = ruta("malformado.csv");
        QFile f(malformado);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Clave,Descripción,Código,Padre,Nivel\n");
        const QByteArray mal = QByteArray("x\n").repeated(512 * 1024);  // 1 MB of lines of one field
        while (f.size() + mal.size() < 32 * 1024 * 1024)
            f.write(mal);
        f.close();
        QVERIFY(mkfifo(ruta("tuberia").toLocal8Bit().constData(), 0600) == 0);
        QTest::newRow("32 MB de lineas malas") << malformado << u"errores más"_s << 32 * 1024L;
        QTest::newRow("/dev/zero") << u"/dev/zero"_s << u"es un dispositivo o una tubería"_s << 8 * 1024L;
        QTest::newRow("tuberia") << ruta("tuberia") << u"es un dispositivo o una tubería"_s << 8 * 1024L;
        QTest::newRow("carpeta") << m_dir.path() << u"es una carpeta"_s << 8 * 1024L;
    }
    void archivosHostiles()
    {
        QFETCH(QString, archivo);
        QFETCH(QString, mensaje);
        QFETCH(long, margenKb);
        const QString base = ruta("hostil.db"), antes = ruta("antes.csv"), despues = ruta("despues.csv");
        QFile::remove(base);
        const QString bueno = EscribirArchivo(ruta("bueno.csv"), "Clave,Descripción,Código,Padre,Nivel\nA,Activo,,,\n");
        const long referencia = picoDeMemoria({u"--base"_s, base, u"--importar"_s, bueno});
        QCOMPARE(m_codigo, 0);
        QCOMPARE(ejecutar({u"--base"_s, base, u"--exportar"_s, antes}), 0);
        const long pico = picoDeMemoria({u"--base"_s, base, u"--importar"_s, archivo});
        QVERIFY2(m_codigo == 1 && m_salida.contains(mensaje), qPrintable(m_salida.left(2000)));
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer pads every block and keeps freed ones in quarantine: its peaks say
        // nothing of the program's; the plain build measures them.
        const bool medible = false;
#else
        const bool medible = true;
#endif
        QVERIFY2(!medible || (pico > 0 && pico < referencia + margenKb),
                 qPrintable(u"%1 kB, %2 kB"_s.arg(pico).arg(referencia)));
        QCOMPARE(ejecutar({u"--base"_s, base, u"--exportar"_s, despues}), 0);
        QCOMPARE(LeerArchivo(despues), LeerArchivo(antes));
    }

    // No password reaches the program by any route, and what libpq cannot read is not repeated;
    // a settings file that cannot be read ends the program before any base is made.
    void rutasDeLaContrasena_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("mensaje");
        const auto ini = [this](const char* nombre, const QByteArray& linea) {
            return QStringList{u"--config"_s, EscribirArchivo(ruta(nombre), "[BaseDeDatos]\n" + linea + "\n")};
        };
        const QString enPgpass = u"PGPASSFILE"_s, ilegible = u"no es una cadena de conexión que PostgreSQL entienda"_s;
        const auto fila = [](const char* nombre, const QStringList& argumentos, const QString& mensaje) {
            QTest::newRow(nombre) << argumentos << mensaje;
        };
        fila("--pg-base con password", {u"--pg-base"_s, u"dbname=x password=secreto"_s},
             u"--pg-base: lleva la contraseña"_s);
        fila("--pg-servidor URI", {u"--pg-servidor"_s, u"postgresql://ana:secreto@/conta"_s}, enPgpass);
        fila("--pg-servicio", {u"--pg-servicio"_s, u"service=x password=secreto"_s}, enPgpass);
        fila("--pg-usuario", {u"--pg-usuario"_s, u"user=ana password='secreto'"_s}, enPgpass);
        fila("--pg-conexion ilegible", {u"--pg-conexion"_s, u"postgresql://ana:se%ZZcreto@db1/conta"_s}, ilegible);
        fila("--pg-base ilegible", {u"--pg-base"_s, u"dbname='secreto"_s}, ilegible);
        fila("INI Base URI", ini("base.ini", "Base=postgresql://ana:secreto@/conta"), u"Base: lleva la contraseña"_s);
        fila("INI Servidor", ini("servidor.ini", "Servidor=\"host=db password=secreto\""), enPgpass);
        fila("INI Conexion ilegible", ini("ilegible.ini", "Conexion=postgresql://ana:se%ZZcreto@db1/conta"), ilegible);
        const QString noExiste = ruta("no-existe.ini");
        fila("--config que no existe", {u"--config"_s, noExiste},
             u"No se pudo leer el archivo de configuración "_s + noExiste);
        fila("--config que es una carpeta", {u"--config"_s, m_dir.path()}, u"no es un archivo"_s);
    }
    void rutasDeLaContrasena()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, mensaje);
        QTemporaryDir casa;
        QProcessEnvironment entorno;
        entorno.insert(u"HOME"_s, casa.path());
        entorno.insert(u"XDG_DATA_HOME"_s, casa.filePath(u"datos"_s));
        QVERIFY(ejecutar(argumentos + QStringList{u"--exportar"_s, ruta("x.csv")}, TQ614_HOST, entorno) != 0);
        QVERIFY2(m_salida.contains(mensaje), qPrintable(m_salida));
        QVERIFY2(!m_salida.contains(u"secreto"_s) && !m_salida.contains(u"se%ZZ"_s), qPrintable(m_salida));
        QVERIFY(!QFileInfo::exists(ruta("x.csv")) && !QFileInfo::exists(casa.filePath(u"datos/Kestrima"_s)));
    }

    // Every run but the window's needs no display; one action per run; a mistake is named as typed.
    void lineaDeOrdenesSinPantalla()
    {
        const QString base = ruta("sin-pantalla.db"), csv = ruta("sin-pantalla.csv"), uso = u"Use --help"_s;
        const struct
        {
            QStringList argumentos;
            int codigo;
            QStringList dice;
        } casos[] = {
            {{u"--help"_s},
             0,
             {u"--exportar"_s, u"--pg-conexion"_s, u"--pg-servicio"_s, u"--pg-servidor"_s, u"--operador"_s,
              u"--captura-historial"_s, u"--preparar-servidor"_s, u"--verificar-historial"_s}},
            {{u"--version"_s}, 0, {u"6.00.0048"_s}},
            {{u"--registrar"_s}, 0, {u"Componente TQ614 registrado."_s}},
            {{u"--base"_s, base, u"--captura-historial"_s, ruta("h.png")}, 0, {}},
            {{u"--base"_s, base, u"--exportar"_s, csv}, 0, {u"Se exportaron 30 grupos"_s}},
            {{u"--base"_s, base, u"--importar"_s, csv}, 1, {u"ya existe en el catálogo"_s}},
            {{u"--exportr"_s, csv}, 2, {u"Opción desconocida «--exportr». "_s + uso}},
            {{u"-x"_s}, 2, {u"Opción desconocida «-x». "_s + uso}},
            {{u"--exportar"_s, csv, u"--importar"_s, csv},
             2,
             {u"Se pidieron dos acciones a la vez (--exportar y --importar): el programa hace una por vez. "_s + uso}},
            {{u"--base"_s, base, csv}, 2, {u"«%1» no es una opción"_s.arg(csv), uso}},
            {{u"--pg-puerto"_s, u"x"_s}, 2, {u"Puerto"_s}},
            {{u"--exportar"_s, u"x.csv"_s, u"--separador"_s, u"|"_s}, 2, {}},
            // On a server the login is who changes the catalogue, not a name typed here.
            {{u"--pg-servidor"_s, u"db"_s, u"--operador"_s, u"jefe"_s},
             2,
             {u"--operador no se admite con PostgreSQL"_s}},
            {{u"--config"_s, EscribirArchivo(ruta("operador.ini"), "[BaseDeDatos]\nMotor=pg\nOperador=jefe\n"),
              u"--exportar"_s, csv},
             2,
             {u"indica Operador=, que no se admite con PostgreSQL"_s}},
            // A password on the command line is refused, saying where it belongs.
            {{u"--pg-clave"_s, u"secreta"_s}, 2, {u"PGPASSFILE"_s}},
        };
        for (const auto& [argumentos, codigo, dice] : casos) {
            CORRE(argumentos, codigo, dice);
            QVERIFY2(!m_salida.contains(u"qt.qpa"_s) && !m_salida.contains(u"display"_s, Qt::CaseInsensitive)
                         && !m_salida.contains(u"xcb"_s),
                     qPrintable(m_salida));
        }
        QVERIFY(QImage(ruta("h.png")).width() > 400);
    }

    // Started from the menu with the server down or a settings file it may not use, the window says
    // so in a message box and waits there for the user: it does not vanish (the box's texts: below).
    void ventanaQueNoArrancaEspera()
    {
        const QString ini = EscribirArchivo(ruta("con-clave.ini"), "[BaseDeDatos]\nMotor=postgresql\nClave=secreta\n");
        const std::pair<QStringList, QString> casos[] = {
            {{u"--pg-conexion"_s, u"host=127.0.0.1 port=1 dbname=tq614"_s},
             u"kestrima.arranque: No se pudo conectar con el servidor PostgreSQL «127.0.0.1:1»"_s},
            {{u"--config"_s, ini}, u"kestrima.arranque: El archivo de configuración %1 guarda la contraseña"_s.arg(ini)}};
        for (const auto& [argumentos, motivo] : casos) {
            QProcess proceso;
            proceso.setProcessEnvironment(entorno({}, true));
            proceso.setProcessChannelMode(QProcess::MergedChannels);
            proceso.start(TQ614_HOST, argumentos);
            QVERIFY(proceso.waitForStarted());
            QString salida;
            for (QDeadlineTimer limite(30000); !salida.contains(u"kestrima.arranque"_s) && !limite.hasExpired()
                                               && proceso.state() == QProcess::Running;)
                salida += QString::fromUtf8(proceso.waitForReadyRead(200) ? proceso.readAll() : QByteArray());
            QVERIFY2(salida.contains(motivo), qPrintable(salida));
            QVERIFY2(!proceso.waitForFinished(1500), qPrintable(salida));  // the box waits for its answer
            proceso.kill();
            proceso.waitForFinished();
        }
    }

    // The start-up message box: the reason, what to do, libpq's text under Detalles. Reintentar
    // opens again (asking the password again, one dialog at a time), Salir gives up.
    void avisoDeArranqueConReintento()
    {
        REQUIERE_MOTOR(BaseDePrueba::Motor::PostgreSQL);
        const Sesion::Configuracion c = BaseDePrueba::ConfiguracionPostgres();
        const QByteArray archivoClaves = qgetenv("PGPASSFILE");
        const QString contrasena =
            QString::fromUtf8(LeerArchivo(QString::fromLocal8Bit(archivoClaves))).trimmed().section(u':', 4);
        const bool registrando = Sesion::MensajesRegistrandose();
        const auto restaurar = qScopeGuard([&] {
            qputenv("PGPASSFILE", archivoClaves);
            Sesion::RegistrarMensajes(registrando);
        });
        Sesion::RegistrarMensajes(false);
        QStringList respuestas, vistos;  // what the user does with each dialog, what each showed
        int dobles = 0;
        VigiaModal usuario([&](QWidget* dialogo) {
            const QString respuesta = respuestas.value(0);
            respuestas.removeFirst();
            if (auto* caja = qobject_cast<QMessageBox*>(dialogo)) {
                vistos << caja->text() + u" | "_s + caja->informativeText() + u" | "_s
                              + caja->detailedText().section(u'\n', 0, 0);
                caja->findChild<QPushButton*>(respuesta)->click();
            } else if (auto* pregunta = qobject_cast<QInputDialog*>(dialogo)) {
                vistos << pregunta->labelText();
                dobles += Sesion::PedirClave(u"otra conexión"_s).has_value();  // none stacked on this one
                pregunta->setTextValue(respuesta);
                respuesta.isEmpty() ? pregunta->reject() : pregunta->accept();
            }
        });
        int intentos = 0;
        const auto abrir = [&](const QString& conexion) {
            return AvisoDeArranque::AbrirConReintento(
                [&] {
                    ++intentos;
                    ConexionPostgres({.motor = Sesion::Configuracion::PostgreSQL, .conexion = conexion});
                },
                u"/etc/tq614.ini"_s);
        };
        respuestas = {u"cmdReintentar"_s, u"cmdSalir"_s};
        QVERIFY(!abrir(u"host=127.0.0.1 port=1 dbname=tq614"_s));
        QCOMPARE(intentos, 2);
        QCOMPARE(vistos.size(), 2);
        QVERIFY2(vistos[0].startsWith(u"No se pudo conectar con el servidor PostgreSQL «127.0.0.1:1»: no se llega a él"_s)
                     && vistos[0].contains(u" | Compruebe que el servidor esté en marcha"_s)
                     && vistos[0].contains(u"Connection refused"_s) && vistos[1] == vistos[0],
                 qPrintable(vistos.join(u'\n')));

        qputenv("PGPASSFILE", QFile::encodeName(ruta("ninguno")));
        vistos.clear();
        respuestas = {u"equivocada"_s, u"cmdReintentar"_s, QString(), u"cmdReintentar"_s, contrasena};
        const QString destino = u"«%1» en «127.0.0.1:%2», base «%3»"_s.arg(c.usuario).arg(c.puerto).arg(c.base);
        const QString pregunta = u"Escriba la contraseña del usuario %1:"_s.arg(destino);
        QVERIFY(abrir(u"host=127.0.0.1 port=%1 dbname=%2 user=%3"_s.arg(c.puerto).arg(c.base, c.usuario)));
        QCOMPARE(vistos.size(), 5);
        QCOMPARE(QStringList({vistos[0], vistos[2], vistos[4]}), QStringList({pregunta, pregunta, pregunta}));
        QVERIFY2(vistos[1].contains(u": rechazó la contraseña escrita del usuario «%1»"_s.arg(c.usuario))
                     && vistos[1].contains(u" | Pulse Reintentar para escribir la contraseña de nuevo. | "_s)
                     && vistos[1].contains(u"password authentication failed"_s),
                 qPrintable(vistos[1]));
        QVERIFY2(vistos[3].startsWith(u"Se canceló la conexión con la base de datos: no se escribió la contraseña de "_s
                                      + destino + u". | Pulse Reintentar"_s),
                 qPrintable(vistos[3]));
        QCOMPARE(usuario.Abiertas(), 7);
        QCOMPARE(usuario.Vencidas() + dobles, 0);
    }

    // Only a new database gets the sample catalogue, drawn; it goes out to CSV and into another
    // (the content kept: the catalogue's CSV test); a file with errors is refused line by line.
    void catalogoDeEjemploCapturadoExportadoEImportado()
    {
        const QString a = ruta("a.db"), b = ruta("b.db"), csv = ruta("a.csv");
        CORRE({u"--base"_s, a, u"--captura"_s, ruta("pantalla.png"), u"--traza"_s, ruta("traza.jsonl")}, 0);
        QVERIFY2(QImage(ruta("pantalla.png")).width() > 400 && QImage(ruta("pantalla.png")).height() > 300,
                 qPrintable(m_salida));
        const QStringList primera = sentencias(ruta("traza.jsonl"));
        QVERIFY(primera.size() > 20 && primera.contains(hijos("0")) && primera.contains(hijos("ACT")));
        CORRE({u"--base"_s, a, u"--exportar"_s, csv, u"--separador"_s, u";"_s}, 0, {u"Se exportaron 30 grupos"_s});
        CORRE({u"--base"_s, b, u"--importar"_s, csv}, 0);
        // The history out for an auditor's script, with the window's filters.
        const QString hoy = QDate::currentDate().toString(Qt::ISODate), historial = ruta("historial.csv");
        const QStringList aHistorial{u"--base"_s, b, u"--exportar-historial"_s, historial};
        CORRE(aHistorial
                  + QStringList{u"--historial-clave"_s, u"000001"_s, u"--historial-desde"_s, hoy,
                                u"--historial-hasta"_s, hoy, u"--historial-operador"_s,
                                Sesion::UsuarioDelSistema().left(2)},
              0, {u"Se exportó 1 cambio del historial a %1"_s.arg(historial)});
        QCOMPARE(LeerArchivo(historial).count("\r\n"), 2);
        CORRE(aHistorial + QStringList{u"--historial-desde"_s, u"1/2/24"_s}, 2, {u"--historial-desde: 1/2/24"_s});
        CORRE({u"--base"_s, b, u"--importar"_s, csv}, 1,  // every line now a key that exists
              {u"Línea 2: la clave ACT ya existe en el catálogo"_s,
               u"Línea 4: la clave 000001 ya existe en el catálogo"_s,
               u"\ny 27 líneas más con claves que ya existen"_s});
    }

    // The password is in nothing the program was given or wrote; without its file, it says where it goes.
    void postgresConLaContrasenaSoloEnSuArchivo()
    {
        REQUIERE_MOTOR(BaseDePrueba::Motor::PostgreSQL);
        BaseDePrueba base(BaseDePrueba::Motor::PostgreSQL);
        base.InsertarGrupo(u"ACT"_s, u"ACTIVO"_s);
        const Sesion::Configuracion c = base.Configuracion();
        const QString ini = EscribirArchivo(
            ruta("postgres.ini"), u"[BaseDeDatos]\nConexion=\"host=%1 port=%2 dbname=%3 user=%4 sslmode=verify-full "
                                  "sslrootcert=%5\"\nEsquema=%6\n"_s
                                      .arg(c.servidor, QString::number(c.puerto), c.base, c.usuario,
                                           qEnvironmentVariable("TQ614_PG_CA"), c.esquema)
                                      .toUtf8());
        const QStringList argumentos{u"--config"_s,        ini,          u"--captura"_s,
                                     ruta("postgres.png"), u"--traza"_s, ruta("pg.jsonl")};
        CORRE(argumentos, 0);
        QVERIFY2(sentencias(ruta("pg.jsonl")).contains(hijos("ACT")), qPrintable(m_salida));
        const QByteArray contrasena = LeerArchivo(qEnvironmentVariable("PGPASSFILE")).trimmed().split(':').value(4);
        QVERIFY(contrasena.size() >= 8);
        const QByteArray todo = argumentos.join(u' ').toUtf8() + m_salida.toUtf8() + LeerArchivo(ini)
                                + LeerArchivo(ruta("pg.jsonl")) + LeerArchivo(ruta("registro.ini"));
        QVERIFY(!todo.contains(contrasena));
        QProcessEnvironment sinArchivo;
        sinArchivo.insert(u"PGPASSFILE"_s, ruta("ninguno"));
        CORRE(argumentos, 1, {u"pide la contraseña"_s, u"PGPASSFILE"_s}, sinArchivo);
    }

    // Only the test server's standby answers: the program opens the catalogue to read, says so once and
    // in its window; with the setting off it refuses, as before.
    void soloLaReservaResponde()
    {
        REQUIERE_MOTOR(BaseDePrueba::Motor::PostgreSQL);
        BaseDePrueba base(BaseDePrueba::Motor::PostgreSQL);
        base.InsertarGrupo(u"ACT"_s, u"ACTIVO"_s);
        REQUIERE_RESERVA(reserva);
        const Sesion::Configuracion c = base.Configuracion();
        // Port 1 refuses, as a stopped primary on this machine does.
        const auto ini = [&](const char* ajuste) {
            return EscribirArchivo(
                ruta("reserva.ini"),
                u"[BaseDeDatos]\nConexion=\"host=127.0.0.1,127.0.0.1 port=1,%1 dbname=%2 user=%3 "
                "target_session_attrs=read-write\"\nEsquema=%4\n%5"_s
                    .arg(QString::number(reserva), c.base, c.usuario, c.esquema, QLatin1String(ajuste))
                    .toUtf8());
        };
        CORRE({u"--config"_s, ini(""), u"--captura"_s, ruta("reserva.png"), u"--traza"_s, ruta("reserva.jsonl")}, 0,
              {u"[64] Kestrima: Solo consulta: el servidor principal no responde"_s});
        QVERIFY2(sentencias(ruta("reserva.jsonl")).contains(hijos("ACT")) && m_salida.count(u"Solo consulta"_s) == 1,
                 qPrintable(m_salida));
        CORRE({u"--config"_s, ini("ReservaSoloLectura=false\n"), u"--captura"_s, ruta("no.png")}, 1,
              {u"No se pudo conectar"_s, u"session is read-only"_s});
    }

    // A script moves a group, undoes changes and restores a deletion by the numbers the history
    // shows: what was done on the standard output, a refusal on the error output with exit 1, a
    // wrong command line with exit 2.
    void reorganizarDesdeLaLineaDeOrdenes()
    {
        const QString base = ruta("reorganizada.db");
        CORRE({u"--base"_s, base, u"--captura"_s, ruta("r.png")}, 0);  // the sample catalogue
        const auto numero = [&](const char* condicion) {
            const QString sql = u"SELECT MAX(His_Id) FROM Kes_Historial WHERE "_s + QLatin1String(condicion);
            return ConexionSqlite({.archivo = base}).Execute(sql)->Fields(0).toString();
        };
        const auto orden = [&](const QString& argumentos) {
            return QStringList{u"--base"_s, base} + argumentos.split(u' ');
        };
        CORRE(orden(u"--mover 000005 --a 000008"_s), 0, {u"Se movió el grupo 000005 bajo 000008\n"_s});
        const QString movido = numero("His_Clave = '000005'");
        CORRE(orden(u"--mover ACT --a 000006"_s), 1,  // the refusals' texts: the library's test
              {u"El grupo ACT no se puede mover debajo de 000006, que es uno de sus subgrupos\n"_s});
        CORRE(orden(u"--deshacer "_s + movido), 0, {u"Se deshizo el cambio %1\n"_s.arg(movido)});
        CORRE(orden(u"--deshacer "_s + movido), 1, {u"El grupo 000005 cambió después del cambio %1"_s.arg(movido)});
        // A creation undone is a deletion, which is then restored.
        const QString alta = numero("His_Operacion = 'ALTA' AND His_Clave = '000004'");
        CORRE(orden(u"--deshacer "_s + alta), 0, {u"Se deshizo el cambio %1\n"_s.arg(alta)});
        CORRE(orden(u"--restaurar "_s + numero("His_Operacion = 'BAJA'")), 0, {u"Se restauró el grupo 000004\n"_s});
        CORRE(orden(u"--mover 000005"_s), 2, {u"--mover CLAVE va con --a PADRE"_s});
        CORRE(orden(u"--deshacer x"_s), 2, {u"Número de cambio no válido: x"_s});
    }
};

QTEST_MAIN(tst_ProgramaHost)
#include "tst_ProgramaHost.moc"
