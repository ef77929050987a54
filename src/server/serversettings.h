#pragma once

#include <QDate>
#include <QString>

namespace korva::server {

enum class Dialect { Sqlite, Postgres };

// Where the store lives, parsed from one connection text:
//   "sqlite:/path/file.db", "sqlite:file.db" or a bare path  -> an SQLite file
//   "postgres://user:password@host:port/database"            -> PostgreSQL (also "postgresql://")
struct StoreAddress {
    Dialect dialect = Dialect::Sqlite;
    QString path; // SQLite
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString user;
    QString password;
    QString database;

    static StoreAddress parse(const QString &text); // throws RequestError when malformed
    QString display() const;                          // without the password, for messages
};

struct ServerSettings {
    QString connection;
    // How long a write waits for a lock that another connection holds before it gives up.
    int busyTimeoutMs = 5000;
    int connectTimeoutSec = 5;
    // A statement running longer than this is stopped and the request refused, so that one
    // runaway search cannot hold a connection (or, on PostgreSQL, a half-open socket) for good.
    int statementTimeoutMs = 30000;
    // The list's reply holds at most this many rows; the heaviest officer's full range is
    // about half of it. A larger result is refused with a text asking to narrow the search.
    int maxListRows = 100000;
    // The text a request may carry in all its keys and record-set cells together.
    qint64 maxRequestChars = 2000000;
    // An SQLite file that does not exist yet is created and migrated on first use.
    bool createIfMissing = true;
    // The day the handlers take as today; null for the real one. Tests fix it, so that their
    // dates do not turn over at midnight between the screen and the server.
    QDate today;
    // The networked service believes no context text: every request but the sign-on must
    // carry the token of a live session, and the officer and region come from it. The
    // embedded broker of one desk leaves this off.
    bool requireSession = false;
    // Every request to this back end comes from the operator's own command (korva-broker
    // run), never from a desk: the operator's request kinds are answered.
    bool operatorOrigin = false;
    int sessionIdleMinutes = 30;
    int sessionLifetimeHours = 12;

    ServerSettings() = default;
    explicit ServerSettings(QString conn)
        : connection(std::move(conn))
    {}
};

} // namespace korva::server
