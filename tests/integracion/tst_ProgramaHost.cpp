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

    // Run from a terminal without a display (over ssh, in a script), as a user has it: its own
    // registry and home in m_dir, messages shown, not recorded. The exit code (-1 if it crashed or
    // hung), the output in m_salida.
    int ejecutar(const QStringList& argumentos, const QString& programa = TQ614_HOST)
    {
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES", "TQ614_MENSAJES"})
            entorno.remove(QLatin1String(variable));
        entorno.insert(u"KES_REGISTRO"_s, ruta("registro.ini"));
        entorno.insert(u"HOME"_s, m_dir.path());
        entorno.insert(u"XDG_DATA_HOME"_s, ruta("datos"));
        QProcess proceso;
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
                  const QString& programa = TQ614_HOST)
    {
        const int obtenido = ejecutar(argumentos, programa);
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
        CORRE(captura, 1, {u"No se encuentra el componente TQ614"_s, u"--registrar"_s}, ruta("tq614-host"));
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
        const QByteArray mal = QByteArray("x\n").repeated(31 * 512 * 1024);  // 31 MB of lines of one field
        const QString malformado =
            EscribirArchivo(ruta("malformado.csv"), "Clave,Descripción,Código,Padre,Nivel\n" + mal);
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
#if !defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer's padding and quarantine hide the program's peaks: the plain build measures them.
        QVERIFY2(pico > 0 && pico < referencia + margenKb, qPrintable(u"%1 kB, %2 kB"_s.arg(pico).arg(referencia)));
#endif
        QCOMPARE(ejecutar({u"--base"_s, base, u"--exportar"_s, despues}), 0);
        QCOMPARE(LeerArchivo(despues), LeerArchivo(antes));
    }

    // Every run but the window's needs no display; one action per run; a mistake is named as typed; no
    // password reaches the program by any route, and what libpq cannot read is not repeated; a settings file
    // that cannot be read ends the program before any base is made. Only a new database gets the sample
    // catalogue, drawn; it goes out to CSV and into another (the content kept, and a file with errors
    // refused line by line: the catalogue's CSV test), its history out with the window's filters.
    void lineaDeOrdenes()
    {
        const QString a = ruta("a.db"), b = ruta("b.db"), csv = ruta("a.csv"), historial = ruta("historial.csv");
        const QString uso = u"Use --help"_s, nunca = ruta("nunca.csv"),
                      hoy = QDate::currentDate().toString(Qt::ISODate);
        const QString enPgpass = u"PGPASSFILE"_s, ilegible = u"no es una cadena de conexión que PostgreSQL entienda"_s;
        const QStringList aHistorial{u"--base"_s, b, u"--exportar-historial"_s, historial};
        const auto exportar = [&](const char* opcion, const QString& valor) {
            return QStringList{QString::fromUtf8(opcion), valor, u"--exportar"_s, nunca};
        };
        int archivos = 0;  // settings files, each its own
        const auto config = [&](const QByteArray& linea) {
            const QString ini = ruta(qPrintable(u"%1.ini"_s.arg(++archivos)));
            return exportar("--config", EscribirArchivo(ini, "[BaseDeDatos]\n" + linea + "\n"));
        };
        // The arguments, the exit code, what the program says.
        const std::tuple<QStringList, int, QStringList> casos[] = {
            {{u"--help"_s},
             0,
             {u"--exportar"_s, u"--pg-conexion"_s, u"--pg-servicio"_s, u"--pg-servidor"_s, u"--operador"_s,
              u"--captura-historial"_s, u"--preparar-servidor"_s, u"--verificar-historial"_s}},
            {{u"--version"_s}, 0, {u"6.00.0048"_s}},
            {{u"--base"_s, a, u"--captura"_s, ruta("pantalla.png"), u"--traza"_s, ruta("traza.jsonl")}, 0, {}},
            {{u"--base"_s, a, u"--captura-historial"_s, ruta("h.png")}, 0, {}},
            {{u"--base"_s, a, u"--exportar"_s, csv, u"--separador"_s, u";"_s}, 0, {u"Se exportaron 30 grupos"_s}},
            {{u"--base"_s, b, u"--importar"_s, csv}, 0, {}},
            {{u"--base"_s, b, u"--importar"_s, csv}, 1, {u"ya existe en el catálogo"_s}},
            {aHistorial + QStringList{u"--historial-desde"_s, u"1/2/24"_s}, 2, {u"--historial-desde: 1/2/24"_s}},
            {aHistorial
                 + QStringList{u"--historial-clave"_s, u"000001"_s, u"--historial-desde"_s, hoy, u"--historial-hasta"_s,
                               hoy, u"--historial-operador"_s, Sesion::UsuarioDelSistema().left(2)},
             0,
             {u"Se exportó 1 cambio del historial a %1"_s.arg(historial)}},
            {{u"--exportr"_s, csv}, 2, {u"Opción desconocida «--exportr». "_s + uso}},
            {{u"--exportar"_s, csv, u"--importar"_s, csv},
             2,
             {u"Se pidieron dos acciones a la vez (--exportar y --importar): el programa hace una por vez. "_s + uso}},
            {{u"--base"_s, a, csv}, 2, {u"«%1» no es una opción"_s.arg(csv), uso}},
            {{u"--pg-puerto"_s, u"x"_s}, 2, {u"Puerto"_s}},
            {{u"--exportar"_s, u"x.csv"_s, u"--separador"_s, u"|"_s}, 2, {}},
            // On a server the login is who changes the catalogue, not a name typed here.
            {{u"--pg-servidor"_s, u"db"_s, u"--operador"_s, u"jefe"_s},
             2,
             {u"--operador no se admite con PostgreSQL"_s}},
            {config("Motor=pg\nOperador=jefe"), 2, {u"indica Operador=, que no se admite con PostgreSQL"_s}},
            // A password is refused wherever it is written, saying where it belongs.
            {{u"--pg-clave"_s, u"secreto"_s}, 2, {enPgpass}},
            {exportar("--pg-base", u"dbname=x password=secreto"_s), 2, {u"--pg-base: lleva la contraseña"_s}},
            {exportar("--pg-servidor", u"postgresql://ana:secreto@/conta"_s), 2, {enPgpass}},
            {exportar("--pg-servicio", u"service=x password=secreto"_s), 2, {enPgpass}},
            {exportar("--pg-usuario", u"user=ana password='secreto'"_s), 2, {enPgpass}},
            {exportar("--pg-conexion", u"postgresql://ana:se%ZZcreto@db1/conta"_s), 2, {ilegible}},
            {exportar("--pg-base", u"dbname='secreto"_s), 2, {ilegible}},
            {config("Clave=secreto"),
             2,
             {u"guarda la contraseña de la base de datos en texto plano (Clave=)"_s, enPgpass}},
            {config("password=secreto"), 2, {u"(password=)"_s, u"pg_service.conf"_s, u"PGPASSWORD"_s}},
            {config("Base=postgresql://ana:secreto@/conta"), 2, {u"Base: lleva la contraseña"_s}},
            {config("Servidor=\"host=db password=secreto\""), 2, {enPgpass}},
            {config("Conexion=postgresql://ana:se%ZZcreto@db1/conta"), 2, {ilegible}},
            {exportar("--config", ruta("no-existe.ini")),
             2,
             {u"No se pudo leer el archivo de configuración "_s + ruta("no-existe.ini")}},
            {exportar("--config", m_dir.path()), 2, {u"no es un archivo"_s}},
        };
        for (const auto& [argumentos, codigo, dice] : casos) {
            CORRE(argumentos, codigo, dice);
            QVERIFY2(!m_salida.contains(u"qt.qpa"_s) && !m_salida.contains(u"display"_s, Qt::CaseInsensitive)
                         && !m_salida.contains(u"xcb"_s) && !m_salida.contains(u"secreto"_s)
                         && !m_salida.contains(u"se%ZZ"_s),
                     qPrintable(m_salida));
        }
        QVERIFY(!QFileInfo::exists(nunca) && !QFileInfo::exists(ruta("datos/Kestrima")));
        QVERIFY(QImage(ruta("pantalla.png")).width() > 400 && QImage(ruta("pantalla.png")).height() > 300);
        QVERIFY(QImage(ruta("h.png")).width() > 400);
        const QStringList primera = sentencias(ruta("traza.jsonl"));
        QVERIFY(primera.size() > 20 && primera.contains(hijos("0")) && primera.contains(hijos("ACT")));
        QCOMPARE(LeerArchivo(historial).count("\r\n"), 2);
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
        const auto restaurar = qScopeGuard([archivoClaves, registrando = Sesion::MensajesRegistrandose()] {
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
        QString conexion = u"host=127.0.0.1 port=1 dbname=tq614"_s;
        const auto conectar = [&] {
            ++intentos;
            ConexionPostgres({.motor = Sesion::Configuracion::PostgreSQL, .conexion = conexion});
        };
        respuestas = {u"cmdReintentar"_s, u"cmdSalir"_s};
        QVERIFY(!AvisoDeArranque::AbrirConReintento(conectar, u"/etc/tq614.ini"_s));
        QCOMPARE(intentos, 2);
        // The same box both times, with what to do (the reason's own text: the connection's test).
        QVERIFY2(vistos.size() == 2 && vistos[1] == vistos[0]
                     && vistos[0].contains(u" | Compruebe que el servidor esté en marcha"_s),
                 qPrintable(vistos.join(u'\n')));

        qputenv("PGPASSFILE", QFile::encodeName(ruta("ninguno")));
        vistos.clear();
        respuestas = {u"equivocada"_s, u"cmdReintentar"_s, contrasena};
        const QString pregunta = u"Escriba la contraseña del usuario «%1» en «127.0.0.1:%2», base «%3»:"_s.arg(c.usuario)
                                     .arg(c.puerto)
                                     .arg(c.base);
        conexion = u"host=127.0.0.1 port=%1 dbname=%2 user=%3"_s.arg(c.puerto).arg(c.base, c.usuario);
        QVERIFY(AvisoDeArranque::AbrirConReintento(conectar, u"/etc/tq614.ini"_s));
        QCOMPARE(QStringList({vistos.value(0), vistos.value(2), QString::number(vistos.size())}),
                 QStringList({pregunta, pregunta, u"3"_s}));
        QVERIFY2(vistos[1].contains(u": rechazó la contraseña escrita del usuario «%1»"_s.arg(c.usuario))
                     && vistos[1].contains(u" | Pulse Reintentar para escribir la contraseña de nuevo. | "_s)
                     && vistos[1].contains(u"password authentication failed"_s),
                 qPrintable(vistos[1]));
        QCOMPARE(usuario.Abiertas(), 5);
        QCOMPARE(usuario.Vencidas() + dobles, 0);
    }

    // A server's catalogue from a settings file: the password is in nothing the program was given or wrote
    // (without its file: the connection's test). Where only the test server's standby answers, the program
    // opens the catalogue to read, says so once and in its window; with the setting off it refuses, as before.
    void postgresDesdeSuArchivo()
    {
        REQUIERE_MOTOR(BaseDePrueba::Motor::PostgreSQL);
        BaseDePrueba base(BaseDePrueba::Motor::PostgreSQL);
        base.InsertarGrupo(u"ACT"_s, u"ACTIVO"_s);
        const Sesion::Configuracion c = base.Configuracion();
        const auto ini = [&](const QString& servidor, const char* ajuste = "") {
            return EscribirArchivo(ruta("postgres.ini"),
                                   u"[BaseDeDatos]\nConexion=\"%1 dbname=%2 user=%3\"\nEsquema=%4\n%5"_s
                                       .arg(servidor, c.base, c.usuario, c.esquema, QLatin1String(ajuste))
                                       .toUtf8());
        };
        const QString conTls = u"host=%1 port=%2 sslmode=verify-full sslrootcert=%3"_s.arg(
            c.servidor, QString::number(c.puerto), qEnvironmentVariable("TQ614_PG_CA"));
        const QStringList argumentos{u"--config"_s,  ini(conTls),  u"--captura"_s,
                                     ruta("pg.png"), u"--traza"_s, ruta("pg.jsonl")};
        CORRE(argumentos, 0);
        QVERIFY2(sentencias(ruta("pg.jsonl")).contains(hijos("ACT")), qPrintable(m_salida));
        const QByteArray contrasena = LeerArchivo(qEnvironmentVariable("PGPASSFILE")).trimmed().split(':').value(4);
        QVERIFY(contrasena.size() >= 8);
        const QByteArray todo = argumentos.join(u' ').toUtf8() + m_salida.toUtf8() + LeerArchivo(argumentos[1])
                                + LeerArchivo(ruta("pg.jsonl")) + LeerArchivo(ruta("registro.ini"));
        QVERIFY(!todo.contains(contrasena));

        REQUIERE_RESERVA(reserva);
        // Port 1 refuses, as a stopped primary on this machine does.
        const QString soloReserva =
            u"host=127.0.0.1,127.0.0.1 port=1,%1 target_session_attrs=read-write"_s.arg(reserva);
        CORRE(
            {u"--config"_s, ini(soloReserva), u"--captura"_s, ruta("reserva.png"), u"--traza"_s, ruta("reserva.jsonl")},
            0, {u"[64] Kestrima: Solo consulta: el servidor principal no responde"_s});
        QVERIFY2(sentencias(ruta("reserva.jsonl")).contains(hijos("ACT")) && m_salida.count(u"Solo consulta"_s) == 1,
                 qPrintable(m_salida));
        CORRE({u"--config"_s, ini(soloReserva, "ReservaSoloLectura=false\n"), u"--captura"_s, ruta("no.png")}, 1,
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
