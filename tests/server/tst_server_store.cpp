// The store itself and the platform's requests: connection texts, migrations, the request
// context, account number forms, the code-list service, reference data, customer forms and
// search, failures of the database, and the operator command.
#include "serverfixture.h"

#include <server/accountnumber.h>
#include <server/codetables.h>
#include <server/handlers.h>
#include <server/operatorcommand.h>
#include <server/schema.h>
#include <server/servererror.h>
#include <server/session.h>

#include <platform/checkdigit.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>

using namespace korva;
using namespace korva::server;
using namespace korva::server::test;

namespace {

QStringList texts(const RecordSetPtr &rs, const char *field)
{
    QStringList out;
    for (int r = 0; rs && r < rs->count(); ++r)
        out.append(rs->textAt(r, rs->fieldIndex(QString::fromLatin1(field))));
    return out;
}

BrokerReply codeList(Store &store, const QString &query)
{
    return store.send(RequestKind::CodeList, DemoOfficer::Demo, {{"QUERY", query}});
}

} // namespace

class TestServerStore : public QObject {
    Q_OBJECT
private slots:
    void connectionTextsAndContext();
    void accountNumberForms();
    void migrationsBringOlderStoresUpToDate();
    void codeListRunsTheScreensQueries();
    void codeListReadsOnlyTheCodeTables();
    void codeListFollowsCodeTableChanges();
    void runawayCodeListQueryIsStopped();
    void referenceDataServesTheSignOnCache();
    void customerFormsAndSearch();
    void unreachableOrLockedStoreGivesErrorReplies();
    void operatorCommandRunsRequestsAndMakesDemos();
};

void TestServerStore::connectionTextsAndContext()
{
    auto sqlite = StoreAddress::parse(QStringLiteral("sqlite:/tmp/a.db"));
    QCOMPARE(sqlite.dialect, Dialect::Sqlite);
    QCOMPARE(sqlite.path, QStringLiteral("/tmp/a.db"));
    QCOMPARE(StoreAddress::parse(QStringLiteral(" /var/x.db ")).path,
             QStringLiteral("/var/x.db"));
    auto pg = StoreAddress::parse(QStringLiteral("postgres://korva:s3cret@db.local:6543/cases"));
    QCOMPARE(pg.dialect, Dialect::Postgres);
    QCOMPARE(pg.host, QStringLiteral("db.local"));
    QCOMPARE(pg.port, 6543);
    QCOMPARE(pg.user, QStringLiteral("korva"));
    QCOMPARE(pg.password, QStringLiteral("s3cret"));
    QCOMPARE(pg.database, QStringLiteral("cases"));
    QVERIFY(!pg.display().contains(u"s3cret"));
    QCOMPARE(StoreAddress::parse(QStringLiteral("postgresql://u@h/d")).port, 5432);
    QVERIFY_THROWS_EXCEPTION(RequestError,
                             StoreAddress::parse(QStringLiteral("postgres://u@h:5432/")));
    QVERIFY_THROWS_EXCEPTION(RequestError, StoreAddress::parse(QStringLiteral("  ")));

    const Session s =
        Session::fromContext(QStringLiteral(" insp_id = 1001 ; region=ne;;X=1, Station_ID=ST4"));
    QCOMPARE(s.officerId, 1001);
    QCOMPARE(s.region, QStringLiteral("NE"));
    QCOMPARE(s.values.value(QStringLiteral("STATION_ID")), QStringLiteral("ST4"));
    QCOMPARE(Session::fromContext(QStringLiteral("INSP_ID=abc")).officerId, 0);
    QCOMPARE(Session::fromContext(Session::contextText(77, QStringLiteral("SE"))).region,
             QStringLiteral("SE"));
}

void TestServerStore::accountNumberForms()
{
    const QString seven = QStringLiteral("0012345");
    const QString valid = seven + u'-' + QString::number(CitationCheckDigit(seven));
    QCOMPARE(checkAccountNumber(QStringLiteral("CITATION"), valid), QString());
    QCOMPARE(checkAccountNumber(QStringLiteral("citation"), QString(valid).remove(u'-')),
             QString());
    QString wrong = valid;
    wrong[8] = QChar(u'0' + (CitationCheckDigit(seven) + 1) % 10);
    QVERIFY(checkAccountNumber(QStringLiteral("CITATION"), wrong).contains(u"check digit"));
    QVERIFY(checkAccountNumber(QStringLiteral("CITATION"), QStringLiteral("12345"))
                .contains(u"nnnnnnn-c"));
    QCOMPARE(checkAccountNumber(QStringLiteral("ACCOUNT"), QStringLiteral("00012-345")), QString());
    QVERIFY(!checkAccountNumber(QStringLiteral("ACCOUNT"), QStringLiteral("1234567890")).isEmpty());
    QVERIFY(!checkAccountNumber(QStringLiteral("ACCOUNT"), QStringLiteral("12a")).isEmpty());
    QCOMPARE(checkAccountNumber(QStringLiteral("TEXT"), QStringLiteral("any ref #1")), QString());
    QVERIFY(!checkAccountNumber(QString(), QString(21, u'x')).isEmpty());
}

void TestServerStore::migrationsBringOlderStoresUpToDate()
{
    Store store;
    const int latest = latestSchemaVersion();
    QCOMPARE(schemaVersion(store.db()), latest);
    // A store made at version 1 gets every later version, in order, when next opened.
    dropSchema(store.db());
    for (const QString &sql : migrations().constFirst().statements)
        store.db().execute(sql);
    store.db().execute(QStringLiteral("CREATE TABLE KORVA_SCHEMA (VERSION INTEGER NOT NULL)"));
    store.exec(QStringLiteral("INSERT INTO KORVA_SCHEMA (VERSION) VALUES (1)"));
    QCOMPARE(schemaVersion(store.db()), 1);
    Database again(ServerSettings(currentConnection()), QStringLiteral("korva-test-migrate"));
    QTest::ignoreMessage(
        QtInfoMsg,
        QRegularExpression(QStringLiteral("schema upgraded from version 1 to %1$").arg(latest)));
    again.open();
    QCOMPARE(schemaVersion(again), latest);
    QCOMPARE(again.scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_SCHEMA")).toInt(), latest);
    QVERIFY(again.tableExists(QStringLiteral("PRNT_TMPLT")));
    // Opening an up-to-date store changes nothing.
    again.close();
    again.open();
    QCOMPARE(again.scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_SCHEMA")).toInt(), latest);

    // A store a newer program has upgraded is refused, by the service before it serves.
    store.exec(QStringLiteral("INSERT INTO KORVA_SCHEMA (VERSION) VALUES (?)"), {latest + 1});
    const auto forget = qScopeGuard([&] {
        store.exec(QStringLiteral("DELETE FROM KORVA_SCHEMA WHERE VERSION > ?"), {latest});
    });
    again.close();
    const QString newer = QStringLiteral("is at schema version %1, newer than this program, which "
                                         "knows versions up to %2")
                              .arg(latest + 1)
                              .arg(latest);
    try {
        again.open();
        QFAIL("a newer store was opened");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.text().contains(newer), qPrintable(e.text()));
    }
#ifdef KORVA_HAVE_NETWORK
    QString out, err;
    QTextStream o(&out), e(&err);
    QCOMPARE(
        runOperatorCommand({QStringLiteral("serve"), QStringLiteral("--db"), currentConnection(),
                            QStringLiteral("--nats"), QStringLiteral("nats://127.0.0.1:1"),
                            QStringLiteral("--nats-seed"), QStringLiteral("/nonexistent.nk")},
                           o, e),
        2);
    QVERIFY2(err.contains(newer), qPrintable(err));
    QVERIFY(!out.contains(u"serving"));
#endif
    QCOMPARE(store.count(QStringLiteral("SELECT MAX(VERSION) FROM KORVA_SCHEMA")), latest + 1);
}

void TestServerStore::codeListRunsTheScreensQueries()
{
    Store store;
    const BrokerReply types = codeList(
        store, QStringLiteral("Select REGION, ASGNMT_CD, ASGNMT_DES, CRTR_CLS_IND, DUE_DY_CNT, "
                              "EXPRTN_DY_CNT, RSN_FOR_CHNG_TXT, SYS_IND From ZTB_ASGNMT_TYPE "
                              "Where REGION='NE' Order By ASGNMT_DES"));
    QCOMPARE(types.error, QString());
    const RecordSetPtr rs = types.recordSet(QStringLiteral("CODELIST"));
    QVERIFY(rs);
    QCOMPARE(rs->fieldCount(), 8);
    QCOMPARE(rs->fields().at(0).name, QStringLiteral("REGION"));
    const QStringList descriptions = texts(rs, "ASGNMT_DES");
    QVERIFY(descriptions.contains(QStringLiteral("REFUND REQUEST")));
    QStringList sorted = descriptions;
    sorted.sort();
    QCOMPARE(descriptions, sorted);
    QVERIFY(rs->findFirst(QStringLiteral("ASGNMT_CD = '004'")));
    QCOMPARE(rs->text(u"SYS_IND"), QStringLiteral("Y"));
    QCOMPARE(rs->text(u"DUE_DY_CNT"), QStringLiteral("10"));
    QVERIFY(rs->findFirst(QStringLiteral("ASGNMT_CD = '007'")));
    QCOMPARE(rs->text(u"DUE_DY_CNT"), QString()); // no day count

    // The status list in force on a day: retired and not-yet-effective codes drop out, whatever
    // the form of the date literal.
    const QDate day = QDate::currentDate();
    for (const QString &literal :
         {day.toString(Qt::ISODate), day.toString(QStringLiteral("M/d/yyyy")),
          day.toString(QStringLiteral("MM/dd/yy"))}) {
        const QString q =
            QStringLiteral(
                "Select CD_TBL_ID, CD_TBL_CD, CD_TBL_DES From ZTB_CODE Where REGION='NE' And "
                "(CD_TBL_ID = 'CSTATUS' And ((EFCTV_DT <= %Date% And (END_DT)Is Null) Or "
                "(EFCTV_DT <= %Date% And END_DT >= %Date%)))")
                .replace(QStringLiteral("%Date%"), u'#' + literal + u'#');
        const BrokerReply r = codeList(store, q);
        QCOMPARE(r.error, QString());
        QStringList codes = texts(r.recordSet(QStringLiteral("CODELIST")), "CD_TBL_CD");
        codes.sort();
        QCOMPARE(codes, (QStringList{QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("P"),
                                     QStringLiteral("S"), QStringLiteral("W")}));
    }
    // A '#' inside a quoted text is text, not a date.
    QCOMPARE(translateCodeListQuery(QStringLiteral(
                 "Select * From ZTB_CODE Where CD_TBL_DES = 'No #1' And EFCTV_DT <= #1/2/2026#")),
             QStringLiteral(
                 "Select * From ZTB_CODE Where CD_TBL_DES = 'No #1' And EFCTV_DT <= '2026-01-02'"));
    QVERIFY(codeList(store, QStringLiteral("Select * From ZTB_CODE Where EFCTV_DT <= #13/45/2026#"))
                .error.contains(u"not a date"));
}

void TestServerStore::codeListReadsOnlyTheCodeTables()
{
    Store store;
    const QString otherTable = QStringLiteral("cannot read");
    const QString readOnly = QStringLiteral("read-only");
    const QList<std::pair<QString, QString>> refused{
        {QStringLiteral("Delete From ZTB_CODE"), readOnly},
        {QStringLiteral("Select 1; Delete From ZTB_CODE"), QStringLiteral("one Select")},
        {QStringLiteral("Select * From OFFICER"), otherTable},
        {QStringLiteral("Select * From ZTB_CODE, ASGNMT"), otherTable},
        {QStringLiteral("Select name From sqlite_master"), otherTable},
        {QStringLiteral("Select (Select COUNT(*) From REFUND) From ZTB_CODE"), otherTable},
        {QStringLiteral("With x As (Select 1) Select * From x"), readOnly},
        {QStringLiteral("Select * From ZTB_CODE Where CD_TBL_ID = 'x"),
         QStringLiteral("closing quote")},
    };
    for (const auto &[query, expected] : refused) {
        const BrokerReply r = codeList(store, query);
        QVERIFY2(r.error.contains(expected), qPrintable(query + QStringLiteral(" -> ") + r.error));
    }
    QVERIFY(store.count(QStringLiteral("SELECT COUNT(*) FROM ZTB_CODE")) > 0);
    // Still usable after the refusals.
    QCOMPARE(codeList(store, QStringLiteral("Select COUNT(*) AS N From ZTB_CODE")).error,
             QString());
}

void TestServerStore::codeListFollowsCodeTableChanges()
{
    Store store;
    const QString q = QStringLiteral(
        "Select CD_TBL_CD From ZTB_CODE Where CD_TBL_ID = 'AGENCY' And REGION = 'NE'");
    QVERIFY(!texts(codeList(store, q).recordSet(QStringLiteral("CODELIST")), "CD_TBL_CD")
                 .contains(QStringLiteral("IRS")));
    store.db().begin();
    store.exec(
        QStringLiteral("INSERT INTO ZTB_CODE (REGION, CD_TBL_ID, CD_TBL_CD, CD_TBL_DES, EFCTV_DT) "
                       "VALUES ('NE', 'AGENCY', 'IRS', 'FEDERAL', ?)"),
        {today(-1)});
    touchCodeTables(store.db());
    store.db().commit();
    QVERIFY(texts(codeList(store, q).recordSet(QStringLiteral("CODELIST")), "CD_TBL_CD")
                .contains(QStringLiteral("IRS")));
}

void TestServerStore::runawayCodeListQueryIsStopped()
{
    Store store;
    ServerSettings settings(currentConnection());
    settings.statementTimeoutMs = 100;
    const auto backend = makeBackend(settings);
    BrokerRequest request;
    request.setKind(RequestKind::CodeList);
    request.setContext(QStringLiteral("INSP_ID=%1;REGION=NE").arg(DemoOfficer::Demo));
    // Without the limit each runs for hours: one computes before its first row, the other
    // row by row while the reply is filled.
    const QString endless = QStringLiteral("From ZTB_CODE a, ZTB_CODE b, ZTB_CODE c, ZTB_CODE d, "
                                           "ZTB_CODE e, ZTB_CODE f, ZTB_CODE g, ZTB_CODE h");
    const QString queries[] = {QStringLiteral("Select Count(*) As N ") + endless,
                               QStringLiteral("Select a.CD_TBL_CD ") + endless};
    for (const QString &query : queries) {
        BrokerRequest r = request;
        r.addParameter(RequestParameter::key(QStringLiteral("QUERY"), query));
        const QString error = backend->handle(r.detached()).error;
        QVERIFY2(error.startsWith(u"The request took longer than 0.1 seconds"), qPrintable(error));
    }
    // The copy stays usable for the next query.
    request.addParameter(
        RequestParameter::key(QStringLiteral("QUERY"), QStringLiteral("Select 1 As N")));
    QCOMPARE(backend->handle(request.detached()).error, QString());
}

void TestServerStore::referenceDataServesTheSignOnCache()
{
    Store store;
    const BrokerReply r = store.send(RequestKind::ReferenceData, DemoOfficer::Demo);
    QCOMPARE(r.error, QString());
    const RecordSetPtr officers = r.recordSet(QStringLiteral("OFFICER"));
    QVERIFY(officers && officers->count() >= 40);
    QVERIFY(officers->findFirst(QStringLiteral("INSP_ID = 1001")));
    QCOMPARE(officers->text(u"INSP_NME_LST"), QStringLiteral("smith,jr"));
    QVERIFY(officers->findFirst(QStringLiteral("INSP_ID = 1004")));
    QCOMPARE(officers->text(u"INSP_NME_FRST"), QString());
    QVERIFY(officers->findFirst(QStringLiteral("INSP_ID = 1007")));
    QVERIFY(officers->value(u"END_DT").toDate() < QDate::currentDate());

    const RecordSetPtr rights = r.recordSet(QStringLiteral("USERRIGHT"));
    QVERIFY(rights->findFirst(QStringLiteral("NAME = 'Assignment'")));
    QCOMPARE(rights->text(u"KIND"), QStringLiteral("R"));
    QVERIFY(rights->findFirst(QStringLiteral("NAME = 'ASSIGNMENTCLOSERS'")));
    QCOMPARE(rights->text(u"KIND"), QStringLiteral("G"));
    QCOMPARE(store.send(RequestKind::ReferenceData, DemoOfficer::Plain)
                 .recordSet(QStringLiteral("USERRIGHT"))
                 ->count(),
             0);

    const RecordSetPtr troops = r.recordSet(QStringLiteral("TROOP"));
    QVERIFY(troops->findFirst(QStringLiteral("TRP_ID = 'A' AND TRP_DIST_ID = ''")));
    QVERIFY(troops->findFirst(QStringLiteral("TRP_ID = 'A' AND TRP_DIST_ID = '12'")));
    const RecordSetPtr codes = r.recordSet(QStringLiteral("ZTB_CODE"));
    QVERIFY(codes->findFirst(QStringLiteral("CD_TBL_ID = 'REFDOCTYP' AND CD_TBL_CD = 'CIT'")));
    QCOMPARE(codes->text(u"ADDL_INFO"), QStringLiteral("CITATION"));
    QVERIFY(codes->findFirst(QStringLiteral("CD_TBL_ID = 'AGENCY' AND CD_TBL_CD = 'DMV'")));
    QVERIFY(codes->findFirst(QStringLiteral("CD_TBL_ID = 'REFUNDTYP' AND CD_TBL_CD = 'T'")));
    const RecordSetPtr types = r.recordSet(QStringLiteral("ZTB_ASGNMT_TYPE"));
    QVERIFY(types->findFirst(QStringLiteral("ASGNMT_CD = 'PCX'")));
    QVERIFY(types->findFirst(QStringLiteral("ASGNMT_CD = '003'")));
    QCOMPARE(types->text(u"CRTR_CLS_IND"), QStringLiteral("Y"));
    QVERIFY(r.recordSet(QStringLiteral("TEMPLATE"))->findFirst(QStringLiteral("TMPLT_ID = 36")));
    QVERIFY(store.send(RequestKind::ReferenceData, 5555).error.contains(u"5555"));
}

void TestServerStore::customerFormsAndSearch()
{
    Store store;
    const QString customer =
        store.value(QStringLiteral("SELECT MIN(CUST_ID) FROM CUST_FORM WHERE REF_TYP_CD = 'CIT'"))
            .toString();
    QVERIFY(!customer.isEmpty());
    const BrokerReply r =
        store.send(RequestKind::CustomerForms, DemoOfficer::Demo,
                   {{"CUST_ID", customer}, {"REF_TYP_CD", QStringLiteral("CIT")}});
    QCOMPARE(r.error, QString());
    const RecordSetPtr forms = r.recordSet(QStringLiteral("CUSTOMERFORM"));
    QVERIFY(forms && forms->count() >= 1);
    for (forms->moveFirst(); !forms->isEOF(); forms->moveNext()) {
        const QString digits = QStringLiteral("%1").arg(forms->value(u"FORM_NBR").toLongLong(), 7,
                                                        10, QLatin1Char('0'));
        QCOMPARE(forms->value(u"FORM_CK_DGT_NBR").toInt(), CitationCheckDigit(digits));
        QCOMPARE(forms->text(u"REF_TYP_CD"), QStringLiteral("CIT"));
        QVERIFY(!forms->text(u"CTTN_STTS_TXT").isEmpty());
    }
    QVERIFY(
        store
            .send(RequestKind::CustomerForms, DemoOfficer::Demo,
                  {{"CUST_ID", QStringLiteral("nobody")}, {"REF_TYP_CD", QStringLiteral("CIT")}})
            .error.contains(u"not known"));
    QVERIFY(store
                .send(RequestKind::CustomerForms, DemoOfficer::Demo,
                      {{"CUST_ID", customer}, {"REF_TYP_CD", QStringLiteral("OLD")}})
                .error.contains(u"could not be found"));

    auto search = [&](const QString &text) {
        return texts(store
                         .send(kCustomerSearchKind, DemoOfficer::Demo,
                               {{"TEXT", text}, {"LIMIT", QStringLiteral("500")}})
                         .recordSet(QStringLiteral("CUSTOMER")),
                     "CUST_ID");
    };
    QCOMPARE(search(QStringLiteral("40000000")).size(), 9);
    const QString name =
        store.value(QStringLiteral("SELECT CUST_NM FROM CUSTOMER WHERE CUST_ID = ?"), {customer})
            .toString();
    QVERIFY(search(name.left(4).toLower()).contains(customer));
    QVERIFY(search(QStringLiteral("%")).isEmpty()); // a wildcard typed is a character
}

void TestServerStore::unreachableOrLockedStoreGivesErrorReplies()
{
    BrokerRequest request;
    request.setKind(RequestKind::ReferenceData);
    request.setContext(QStringLiteral("INSP_ID=1001"));
    auto missingFolder =
        makeBackend(ServerSettings(QStringLiteral("sqlite:/nonexistent/dir/x.db")));
    QVERIFY(missingFolder->handle(request).error.contains(u"cannot be reached"));
    ServerSettings closedPort(QStringLiteral("postgres://korva@127.0.0.1:1/korva"));
    closedPort.connectTimeoutSec = 2;
    QVERIFY(makeBackend(closedPort)->handle(request).error.contains(u"cannot be reached"));
    QVERIFY(makeBackend(ServerSettings(QStringLiteral("postgres://")))
                ->handle(request)
                .error.contains(u"not a valid"));

    Store store;
    // Another connection holds the write lock; the update waits its busy time and gives up.
    Database holder(ServerSettings(currentConnection()), QStringLiteral("korva-test-holder"));
    holder.open();
    if (holder.dialect() == Dialect::Sqlite) {
        holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    } else {
        holder.begin();
        holder.execute(QStringLiteral("LOCK TABLE KORVA_SEQ IN ACCESS EXCLUSIVE MODE"));
    }
    const BrokerReply locked =
        store.update(DemoOfficer::Demo, {{{"ACTION", QStringLiteral("ADD")},
                                          {"ASGNMT_TYP_CD", QStringLiteral("001")},
                                          {"EFCTV_DT", today()},
                                          {"DUE_DT", today()},
                                          {"EXPRTN_DT", today()},
                                          {"OFCR_TO_ID", QStringLiteral("1004")}}});
    QVERIFY2(locked.error.contains(u"busy"), qPrintable(locked.error));
    holder.execute(QStringLiteral("ROLLBACK"));
    QCOMPARE(store.count(QStringLiteral("SELECT COUNT(*) FROM ASGNMT")), 0);
    // The same back end goes on once the lock is gone.
    QCOMPARE(store.addAssignment(DemoOfficer::Typical) > 0, true);
    QVERIFY(store.send(4711, DemoOfficer::Demo).error.contains(u"4711"));
}

void TestServerStore::operatorCommandRunsRequestsAndMakesDemos()
{
    if (currentBackendName() != u"sqlite")
        QSKIP("the operator command is exercised on SQLite only");
    QTemporaryDir dir;
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("op.db"));
    QString out, err;
    QTextStream o(&out), e(&err);
    QCOMPARE(runOperatorCommand({QStringLiteral("demo"), QStringLiteral("--db"), db,
                                 QStringLiteral("--size"), QStringLiteral("120")},
                                o, e),
             0);
    QVERIFY(out.contains(u"120 assignments"));
    QVERIFY(err.contains(u"assignments: 120/120"));
    QCOMPARE(runOperatorCommand({QStringLiteral("demo"), QStringLiteral("--db"), db}, o, e), 2);
    QVERIFY(err.contains(u"--force"));

    QFile request(dir.filePath(QStringLiteral("list.json")));
    QVERIFY(request.open(QIODevice::WriteOnly));
    request.write(R"({"messageId": "OP", "kind": 62, "parameters": [
        {"name": "key:ASGNMT_FRM_DT", "value": "1997-01-27"},
        {"name": "key:ASGNMT_TO_DT", "value": "2999-12-31"},
        {"name": "key:OFCR_TO_ID", "value": "1001"}]})");
    request.close();
    out.clear();
    QCOMPARE(runOperatorCommand({QStringLiteral("run"), QStringLiteral("--db"), db,
                                 QStringLiteral("--officer"), QStringLiteral("1001"),
                                 request.fileName()},
                                o, e),
             0);
    const QJsonObject reply = QJsonDocument::fromJson(out.toUtf8()).object();
    QCOMPARE(reply.value(u"identity").toString(), QStringLiteral("OP"));
    QVERIFY(reply.value(u"recordSets")
                .toObject()
                .value(u"ASSIGNMENT")
                .toObject()
                .value(u"rows")
                .toArray()
                .size() >= 30);
    out.clear();
    QCOMPARE(
        runOperatorCommand({QStringLiteral("run"), QStringLiteral("--db"), db,
                            QStringLiteral("--officer"), QStringLiteral("99"), request.fileName()},
                           o, e),
        2);
    QVERIFY(out.contains(u"not known"));
    QCOMPARE(runOperatorCommand({QStringLiteral("frobnicate")}, o, e), 1);
}

KORVA_SERVER_TEST_MAIN(TestServerStore)
#include "tst_server_store.moc"
