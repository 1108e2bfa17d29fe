// The host program end to end, as its user starts it.
#include "Archivos.h"
#include "BaseDePrueba.h"

#include <QCryptographicHash>
#include <QImage>
#include <QProcess>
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

class tst_ProgramaHost : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_salida;

    // The exit code (-1 if it crashed or hung), the output in m_salida; the registry in m_dir.
    int ejecutar(const QStringList& argumentos, const QString& programa = TQ614_HOST,
                 const QProcessEnvironment& cambios = {})
    {
        QProcess proceso;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(u"KES_REGISTRO"_s, ruta("registro.ini"));
        entorno.insert(cambios);
        proceso.setProcessEnvironment(entorno);
        proceso.setProcessChannelMode(QProcess::MergedChannels);
        proceso.start(programa, argumentos);
        if (!proceso.waitForFinished(60000))
            proceso.kill();
        m_salida = QString::fromUtf8(proceso.readAll());
        return proceso.exitStatus() == QProcess::NormalExit ? proceso.exitCode() : -1;
    }
    QString ruta(const char* nombre) const { return m_dir.filePath(QString::fromLatin1(nombre)); }

    // Runs the program as ejecutar does and returns its peak resident memory in kB, as
    // getrusage(RUSAGE_CHILDREN) tells it in a go-between process whose only child it is.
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
        int tubo[2];
        if (pipe(tubo) != 0)
            return -1;
        const pid_t intermedio = fork();
        if (intermedio == 0) {  // only async-signal-safe calls from here on
            close(tubo[0]);
            const pid_t hijo = fork();
            if (hijo == 0) {
                const int archivo = open(salida.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2(archivo, 1);
                dup2(archivo, 2);
                execv(argv[0], argv.data());
                _exit(127);
            }
            int estado = 0;
            waitpid(hijo, &estado, 0);
            rusage uso{};
            getrusage(RUSAGE_CHILDREN, &uso);
            const long datos[2] = {WIFEXITED(estado) ? WEXITSTATUS(estado) : -1, uso.ru_maxrss};
            (void)!write(tubo[1], datos, sizeof datos);
            _exit(0);
        }
        close(tubo[1]);
        long datos[2] = {-1, -1};
        const bool leido = read(tubo[0], datos, sizeof datos) == sizeof datos;
        close(tubo[0]);
        waitpid(intermedio, nullptr, 0);
        m_salida = QString::fromUtf8(LeerArchivo(ruta("salida.txt")));
        m_codigo = leido ? int(datos[0]) : -1;
        return leido ? datos[1] : -1;
    }
    int m_codigo = -1;

private slots:
    void opciones()
    {
        QCOMPARE(ejecutar({u"--help"_s}), 0);
        for (const char* opcion :
             {"--pg-conexion", "--pg-servicio", "--pg-servidor", "--operador", "--captura-historial"})
            QVERIFY2(m_salida.contains(QLatin1String(opcion)), opcion);
        QCOMPARE(ejecutar({u"--pg-puerto"_s, u"x"_s}), 2);
        QVERIFY(m_salida.contains(u"Puerto"_s));
        QCOMPARE(ejecutar({u"--no-existe"_s}), 2);
        QCOMPARE(ejecutar({u"--exportar"_s, u"x.csv"_s, u"--separador"_s, u"|"_s}), 2);
        // A password on the command line is refused, saying where it belongs.
        for (const QStringList& conClave : {QStringList{u"--pg-clave"_s, u"secreta"_s},
                                            QStringList{u"--pg-conexion"_s, u"host=db password=secreta"_s}}) {
            QCOMPARE(ejecutar(conClave), 2);
            QVERIFY2(m_salida.contains(u"PGPASSFILE"_s), qPrintable(m_salida));
        }
        // Unregistered it loads the component beside it; alone, it says what is missing and what to do.
        const QStringList captura{u"--base"_s, ruta("sin-registro.db"), u"--captura"_s, ruta("x.png")};
        QCOMPARE(ejecutar({u"--desregistrar"_s}), 0);
        QCOMPARE(ejecutar(captura), 0);
        QVERIFY(QFile::remove(ruta("x.png")) && QFile::copy(TQ614_HOST, ruta("tq614-host")));
        QCOMPARE(ejecutar(captura, ruta("tq614-host")), 1);
        QVERIFY2(m_salida.contains(u"No se encuentra el componente TQ614"_s) && m_salida.contains(u"--registrar"_s),
                 qPrintable(m_salida));
        QVERIFY(!QFileInfo::exists(ruta("x.png")));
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
        QVERIFY2(pico > 0 && pico < referencia + margenKb, qPrintable(u"%1 kB, %2 kB"_s.arg(pico).arg(referencia)));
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
        QTest::newRow("--pg-base con password") << QStringList{u"--pg-base"_s, u"dbname=x password=secreto"_s}
                                                << u"--pg-base: lleva la contraseña"_s;
        QTest::newRow("--pg-servidor URI") << QStringList{u"--pg-servidor"_s, u"postgresql://ana:secreto@/conta"_s}
                                           << enPgpass;
        QTest::newRow("--pg-servicio") << QStringList{u"--pg-servicio"_s, u"service=x password=secreto"_s}
                                       << enPgpass;
        QTest::newRow("--pg-usuario") << QStringList{u"--pg-usuario"_s, u"user=ana password='secreto'"_s}
                                      << enPgpass;
        QTest::newRow("--pg-conexion ilegible")
            << QStringList{u"--pg-conexion"_s, u"postgresql://ana:se%ZZcreto@db1/conta"_s} << ilegible;
        QTest::newRow("--pg-base ilegible") << QStringList{u"--pg-base"_s, u"dbname='secreto"_s} << ilegible;
        QTest::newRow("INI Base URI") << ini("base.ini", "Base=postgresql://ana:secreto@/conta") << u"Base: lleva la contraseña"_s;
        QTest::newRow("INI Servidor") << ini("servidor.ini", "Servidor=\"host=db password=secreto\"") << enPgpass;
        QTest::newRow("INI Conexion ilegible")
            << ini("ilegible.ini", "Conexion=postgresql://ana:se%ZZcreto@db1/conta") << ilegible;
        QTest::newRow("--config que no existe")
            << QStringList{u"--config"_s, ruta("no-existe.ini")}
            << u"No se pudo leer el archivo de configuración %1"_s.arg(ruta("no-existe.ini"));
        QTest::newRow("--config que es una carpeta")
            << QStringList{u"--config"_s, m_dir.path()} << u"no es un archivo"_s;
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

    // Only a new database gets the sample catalogue, drawn; it goes out to CSV and into another
    // (the content kept: the catalogue's CSV test); a file with errors is refused line by line.
    void catalogoDeEjemploCapturadoExportadoEImportado()
    {
        const QString a = ruta("a.db"), b = ruta("b.db"), csv = ruta("a.csv");
        QCOMPARE(ejecutar({u"--registrar"_s}), 0);
        QCOMPARE(ejecutar({u"--base"_s, a, u"--captura"_s, ruta("pantalla.png"), u"--traza"_s, ruta("traza.jsonl")}),
                 0);
        QVERIFY2(QImage(ruta("pantalla.png")).width() > 400 && QImage(ruta("pantalla.png")).height() > 300,
                 qPrintable(m_salida));
        const QStringList primera = sentencias(ruta("traza.jsonl"));
        QVERIFY(primera.size() > 20 && primera.contains(hijos("0")) && primera.contains(hijos("ACT")));
        QCOMPARE(ejecutar({u"--base"_s, a, u"--captura-historial"_s, ruta("historial.png")}), 0);
        QVERIFY(QImage(ruta("historial.png")).width() > 400);
        QCOMPARE(ejecutar({u"--base"_s, a, u"--exportar"_s, csv, u"--separador"_s, u";"_s}), 0);
        QVERIFY2(m_salida.contains(u"Se exportaron 30 grupos"_s), qPrintable(m_salida));
        QCOMPARE(ejecutar({u"--base"_s, b, u"--importar"_s, csv}), 0);
        // The history out for an auditor's script, with the window's filters.
        const QString hoy = QDate::currentDate().toString(Qt::ISODate), historial = ruta("historial.csv");
        QCOMPARE(ejecutar({u"--base"_s, b, u"--exportar-historial"_s, historial, u"--historial-clave"_s, u"000001"_s,
                           u"--historial-desde"_s, hoy, u"--historial-hasta"_s, hoy, u"--historial-operador"_s,
                           Sesion::UsuarioDelSistema().left(2)}),
                 0);
        QVERIFY2(m_salida.contains(u"Se exportó 1 cambio del historial a %1"_s.arg(historial)), qPrintable(m_salida));
        QCOMPARE(LeerArchivo(historial).count("\r\n"), 2);
        QCOMPARE(ejecutar({u"--base"_s, b, u"--exportar-historial"_s, historial, u"--historial-desde"_s, u"1/2/24"_s}),
                 2);
        QVERIFY2(m_salida.contains(u"--historial-desde: 1/2/24"_s), qPrintable(m_salida));
        QCOMPARE(ejecutar({u"--base"_s, b, u"--importar"_s, csv}), 1);  // every line now a key that exists
        QVERIFY2(m_salida.contains(u"Línea 2: la clave ACT ya existe en el catálogo"_s)
                     && m_salida.contains(u"Línea 4: la clave 000001 ya existe en el catálogo"_s)
                     && m_salida.contains(u"\ny 27 líneas más con claves que ya existen"_s),
                 qPrintable(m_salida));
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
        QCOMPARE(ejecutar({u"--registrar"_s}), 0);
        QCOMPARE(ejecutar(argumentos), 0);
        QVERIFY2(sentencias(ruta("pg.jsonl")).contains(hijos("ACT")), qPrintable(m_salida));
        const QByteArray contrasena = LeerArchivo(qEnvironmentVariable("PGPASSFILE")).trimmed().split(':').value(4);
        QVERIFY(contrasena.size() >= 8);
        const QByteArray todo = argumentos.join(u' ').toUtf8() + m_salida.toUtf8() + LeerArchivo(ini)
                                + LeerArchivo(ruta("pg.jsonl")) + LeerArchivo(ruta("registro.ini"));
        QVERIFY(!todo.contains(contrasena));
        QProcessEnvironment sinArchivo;
        sinArchivo.insert(u"PGPASSFILE"_s, ruta("ninguno"));
        QCOMPARE(ejecutar(argumentos, TQ614_HOST, sinArchivo), 1);
        QVERIFY2(m_salida.contains(u"pide la contraseña"_s) && m_salida.contains(u"PGPASSFILE"_s),
                 qPrintable(m_salida));
    }
};

QTEST_MAIN(tst_ProgramaHost)
#include "tst_ProgramaHost.moc"
