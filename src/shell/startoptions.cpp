#include "startoptions.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <limits>
#include <optional>

namespace korva {

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A whole number in [low, high], or nothing.
std::optional<qint64> wholeNumber(const QString &text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

} // namespace

QString StartOptions::defaultConnection()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QStringLiteral("sqlite:") + QDir(folder).filePath(QStringLiteral("korva-demo.db"));
}

StartCommandLine::StartCommandLine()
    : m_officer(QStringLiteral("officer"),
                QStringLiteral("Sign on as officer <id> (default: settings, else %1).")
                    .arg(StartOptions::kDemoOfficer),
                QStringLiteral("id"))
    , m_database(QStringLiteral("db"),
                 QStringLiteral("Database connection: an SQLite file (path or sqlite:path) or "
                                "postgres://user:password@host:port/database (default: "
                                "settings, else the demo file in the user's data folder)."),
                 QStringLiteral("connection"))
    , m_demo(QStringLiteral("demo"),
             QStringLiteral("Fill the database with fresh demo data before signing on, "
                            "replacing what it holds."))
    , m_demoSize(QStringLiteral("demo-size"),
                 QStringLiteral("Assignments in a new demo database (default 400)."),
                 QStringLiteral("count"))
    , m_timeout(QStringLiteral("timeout"),
                QStringLiteral("How long the broker waits for an answer, in milliseconds "
                               "(default 30000)."),
                QStringLiteral("ms"))
    , m_screenshot(QStringLiteral("screenshot"),
                   QStringLiteral("Save a picture of the window to <file> once the list has "
                                  "loaded, then quit."),
                   QStringLiteral("file"))
    , m_broker(QStringLiteral("broker"),
               QStringLiteral("Use the networked broker service on the message bus at <url> "
                              "(nats://host:4222) and sign on with a password, instead of a "
                              "database of this desk's own (default: settings)."),
               QStringLiteral("url"))
    , m_desk(QStringLiteral("desk"),
             QStringLiteral("With --broker: this desk's registered name on the bus (default: "
                            "settings, broker/desk)."),
             QStringLiteral("name"))
    , m_deskKey(QStringLiteral("desk-key"),
                QStringLiteral("With --broker: this desk's bus key file, as korva-broker desk add "
                               "made it (default: settings, broker/seedFile)."),
                QStringLiteral("file"))
    , m_help({QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("Show this help and quit."))
    , m_version(QStringLiteral("version"), QStringLiteral("Show the version and quit."))
{
    m_parser.setApplicationDescription(
        QStringLiteral("Korva Assignments: list, create and act on assignments."));
    m_parser.addOptions({m_officer, m_database, m_demo, m_demoSize, m_timeout, m_screenshot,
                         m_broker, m_desk, m_deskKey, m_help, m_version});
}

QString StartCommandLine::helpText() const
{
    // The command line is read before the application object exists, so the parser does not
    // know the program's name yet.
    QString text = m_parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("korva"));
    return text;
}

bool StartCommandLine::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool StartCommandLine::helpRequested() const
{
    return m_parser.isSet(m_help);
}

bool StartCommandLine::versionRequested() const
{
    return m_parser.isSet(m_version);
}

bool StartCommandLine::parse(const QStringList &arguments, const QSettings &settings)
{
    m_options = StartOptions{};
    m_error.clear();
    if (!m_parser.parse(arguments))
        return fail(m_parser.errorText());
    if (!m_parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument \"%1\".")
                        .arg(m_parser.positionalArguments().constFirst()));

    auto pick = [&](const QCommandLineOption &option, const char *settingsKey) {
        if (m_parser.isSet(option))
            return m_parser.value(option);
        return settings.value(key(settingsKey)).toString();
    };

    // The document keeps the officer as a 16-bit number, so a larger one could never list.
    const QString officer = pick(m_officer, SettingsKey::Officer);
    if (!officer.isEmpty()) {
        const auto id = wholeNumber(officer, 1, std::numeric_limits<qint16>::max());
        if (!id)
            return fail(QStringLiteral("The officer \"%1\" is not a number from 1 to %2.")
                            .arg(officer)
                            .arg(std::numeric_limits<qint16>::max()));
        m_options.officerId = int(*id);
    }

    m_options.connection = pick(m_database, SettingsKey::Database).trimmed();
    if (m_parser.isSet(m_database) && m_options.connection.isEmpty())
        return fail(QStringLiteral("--db needs a connection text."));
    if (m_options.connection.isEmpty())
        m_options.connection = StartOptions::defaultConnection();

    const QString size = pick(m_demoSize, SettingsKey::DemoSize);
    if (!size.isEmpty()) {
        const auto n = wholeNumber(size, 0, 100'000'000);
        if (!n)
            return fail(QStringLiteral("The demo size \"%1\" is not a whole number.").arg(size));
        m_options.demoAssignments = *n;
    }

    const QString timeout = pick(m_timeout, SettingsKey::BrokerTimeout);
    if (!timeout.isEmpty()) {
        const auto ms = wholeNumber(timeout, 1, std::numeric_limits<int>::max());
        if (!ms)
            return fail(QStringLiteral("The time-out \"%1\" is not a positive number of "
                                       "milliseconds.")
                            .arg(timeout));
        m_options.brokerTimeoutMs = int(*ms);
    }

    m_options.broker = pick(m_broker, SettingsKey::BrokerUrl).trimmed();
    if (m_parser.isSet(m_broker) && !m_options.broker.startsWith(u"nats://") &&
        !m_options.broker.startsWith(u"tls://"))
        return fail(QStringLiteral("--broker needs a nats://host:port address, not \"%1\".")
                        .arg(m_options.broker));
    m_options.brokerSubject = settings.value(key(SettingsKey::BrokerSubject)).toString();
    m_options.brokerCaFile = settings.value(key(SettingsKey::BrokerCaFile)).toString();
    m_options.brokerCertFile = settings.value(key(SettingsKey::BrokerCertFile)).toString();
    m_options.brokerKeyFile = settings.value(key(SettingsKey::BrokerKeyFile)).toString();
    m_options.brokerDesk = pick(m_desk, SettingsKey::BrokerDesk).trimmed();
    m_options.brokerSeedFile = pick(m_deskKey, SettingsKey::BrokerSeedFile).trimmed();
    if (!m_options.networked() && (m_parser.isSet(m_desk) || m_parser.isSet(m_deskKey)))
        return fail(QStringLiteral("--desk and --desk-key name this desk on the bus: they go "
                                   "with --broker."));
    if (m_options.networked() && (m_parser.isSet(m_demo) || m_parser.isSet(m_database)))
        return fail(QStringLiteral("--broker signs on to a service: --db and --demo are for a "
                                   "desk's own database."));

    m_options.rebuildDemo = m_parser.isSet(m_demo);
    m_options.screenshot = m_parser.value(m_screenshot);
    return true;
}

} // namespace korva
