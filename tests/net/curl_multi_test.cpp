// The event-loop driver under the FTP client and the mail sender: transfers end through the
// event loop, lines pass the log with their secrets masked, and aborting or dropping the
// connections in the middle ends every transfer once.

#include "FtpTestSupport.h"
#include "NetTestSupport.h"
#include "net/clsCurlMulti.h"

#include <QTemporaryDir>

namespace {

// Each row runs its lines through MaskedLine in order and compares the masked result with the
// expected list. The name of the row is printed only when a row fails.
TEST(CurlMultiTest, MasksSecretsInProtocolLines) {
    struct Row {
        const char* name;
        QStringList lines;
        QStringList shown;
    };
    const QList<Row> rows = {
        {"password", {"USER tester", "PASS geheim"}, {"USER tester", "PASS ******"}},
        {"login with its answer on the command", {"AUTH PLAIN AHRlc3RlcgBnZWhlaW0="}, {"AUTH PLAIN ******"}},
        {"login in steps", {"AUTH LOGIN", "dGVzdGVy", "Z2VoZWlt"}, {"AUTH LOGIN", "******", "******"}},
        {"other commands", {"RETR /a/PASS b", "MAIL FROM:<a@b>"}, {"RETR /a/PASS b", "MAIL FROM:<a@b>"}},
    };
    // The inAuth flag is shared across the lines of one row. That is how the plain continuation
    // lines after "AUTH LOGIN" come out masked, while the same kind of text with a fresh flag
    // would pass unchanged. Declaring the flag inside the loop keeps each row independent of the
    // last.
    for (const Row& row : rows) {
        bool inAuth = false;
        QStringList shown;
        for (const QString& line : row.lines)
            shown << clsCurlTransfer::MaskedLine(line, &inAuth);
        // The "other commands" row shows that masking keys on the command word at the start of a
        // line, not on "PASS" anywhere in it.
        EXPECT_EQ(shown, row.shown) << row.name;
    }
}

class CurlMultiServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        // The 300000-byte file finishes quickly. The 20000000-byte one, read at the 1000000 bytes
        // per second cap set in the early-ending test, would take about 20 seconds, so it is still
        // running whenever that test ends it.
        ASSERT_TRUE(WriteAll(m_root.path() + "/data.bin", QByteArray(300000, 'x')));
        ASSERT_TRUE(WriteAll(m_root.path() + "/big.bin", QByteArray(20000000, 'y')));
        ASSERT_TRUE(m_server.Start(m_root.path())) << m_server.Error().toStdString();
    }
    // Points the transfer at a file on the server started in SetUp, so it needs SetUp to have run.
    // It logs in with the password that the log tests then look for.
    void Prepare(clsCurlTransfer& transfer, const QString& file) {
        m_url = QStringLiteral("ftp://127.0.0.1:%1/%2").arg(m_server.port).arg(file).toUtf8();
        curl_easy_setopt(transfer.Handle(), CURLOPT_URL, m_url.constData());
        curl_easy_setopt(transfer.Handle(), CURLOPT_USERNAME, "tester");
        curl_easy_setopt(transfer.Handle(), CURLOPT_PASSWORD, "geheim");
    }
    QTemporaryDir m_root;
    FtpTestServer m_server;
    QByteArray m_url;
};

TEST_F(CurlMultiServerTest, DownloadsThroughTheEventLoopAndLogsMaskedLines) {
    clsCurlMulti multi;
    clsCurlTransfer transfer(&multi);
    Prepare(transfer, QStringLiteral("data.bin"));
    QByteArray received;
    // Returning true accepts each chunk; the bytes are gathered to check the full size arrived.
    transfer.onData = [&](const char* data, size_t size) {
        received.append(data, qsizetype(size));
        return true;
    };
    QStringList log;
    QObject::connect(&transfer, &clsCurlTransfer::LogLine, [&](const QString& line) { log << line; });
    // SignalLog records each emission with its arguments. at(0).at(0) is the first argument of the
    // first Finished, the libcurl result code as an int.
    SignalLog finished(&transfer, &clsCurlTransfer::Finished);
    ASSERT_TRUE(transfer.Start());
    // Finished must not have fired yet: Start only hands the transfer to the multi, and it
    // completes later inside WaitFor's event processing.
    EXPECT_EQ(finished.count(), 0) << "Start returns before the transfer ends";
    ASSERT_TRUE(WaitFor([&] { return finished.count() > 0; }));
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(CURLE_OK)) << transfer.ErrorText().toStdString();
    EXPECT_EQ(received.size(), 300000);
    // The log prefixes client commands with "< ". The PASS line must appear masked, and the
    // password must appear nowhere in the joined log.
    EXPECT_TRUE(log.contains(QStringLiteral("< PASS ******"))) << log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains(QStringLiteral("geheim")));
    EXPECT_TRUE(log.contains(QStringLiteral("< USER tester")));

    // A second transfer on the same multi reuses the login.
    log.clear();
    Prepare(transfer, QStringLiteral("data.bin"));
    received.clear();
    ASSERT_TRUE(transfer.Start());
    // The Finished count is cumulative across both runs, so the second transfer is done when it
    // exceeds one.
    ASSERT_TRUE(WaitFor([&] { return finished.count() > 1; }));
    EXPECT_EQ(received.size(), 300000);
    // The log was cleared before this run, so a missing USER line means no new login took place.
    EXPECT_FALSE(log.contains(QStringLiteral("< USER tester"))) << log.join('\n').toStdString();
}

TEST_F(CurlMultiServerTest, EveryWayOfEndingEarlyRaisesFinishedOnce) {
    enum class End { AbortAtOnce, AbortFromData, RefuseData, DeleteMulti };
    // Each way of ending gets a fresh multi and transfer, so a leftover state from one case cannot
    // decide the next.
    for (End end : {End::AbortAtOnce, End::AbortFromData, End::RefuseData, End::DeleteMulti}) {
        auto multi = std::make_unique<clsCurlMulti>();
        clsCurlTransfer transfer(multi.get());
        Prepare(transfer, QStringLiteral("big.bin"));
        curl_easy_setopt(transfer.Handle(), CURLOPT_MAX_RECV_SPEED_LARGE, curl_off_t(1000000));
        // The lambda captures end and transfer by reference. AbortFromData aborts from inside
        // libcurl's data delivery, and returning false makes libcurl stop the transfer for
        // RefuseData.
        transfer.onData = [&](const char*, size_t) {
            if (end == End::AbortFromData)
                transfer.Abort();
            return end != End::RefuseData;
        };
        SignalLog finished(&transfer, &clsCurlTransfer::Finished);
        ASSERT_TRUE(transfer.Start());
        if (end == End::AbortAtOnce)
            transfer.Abort();
        if (end == End::DeleteMulti) {
            // Running the loop for 100 ms lets the transfer get under way. Resetting the multi
            // then drops it while the transfer object still refers to it.
            Spin(100);
            multi.reset();
        }
        // 5 seconds is far below the roughly 20 seconds a full download takes, so this Finished
        // can only come from the early ending.
        ASSERT_TRUE(WaitFor([&] { return finished.count() > 0; }, 5000)) << int(end);
        // The extra 200 ms gives a second, duplicate Finished the chance to arrive before the
        // count is checked.
        Spin(200);
        EXPECT_EQ(finished.count(), 1) << int(end);
        EXPECT_NE(finished.at(0).at(0).toInt(), int(CURLE_OK)) << int(end);
        EXPECT_FALSE(transfer.Running()) << int(end);
    }
}

} // namespace
