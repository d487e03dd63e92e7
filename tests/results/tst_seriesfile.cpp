// The saved-series format: its bytes, its agreement with plain QDataStream
// code, the reader's distrust of the count, the safe file writer and the
// suggested names.

#include "results/SeriesFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// Encodes series of doubles, reads them back, and compares the result with bytes written out by
// hand, with plain QDataStream output, and with the status expected for damaged input. Most tests
// work in memory: written() supplies the encoded bytes and a QBuffer or StreamDevice hands them to
// readSeries(), while the file tests use a temporary folder of their own. A slot whose name ends
// in _data fills a table, and Qt Test runs the slot of the same name once for each row. The two
// metatype declarations let the enums travel through those tables.
Q_DECLARE_METATYPE(ResultKind)
Q_DECLARE_METATYPE(SeriesReadStatus)

namespace {

// Encodes into memory. A failed write comes back as a text that matches no expected encoding, so
// the caller's comparison fails instead of working on half a series.
QByteArray written(const QVector<double>& values)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writeSeries(buffer, values))
        return QByteArray("write failed");
    return buffer.data();
}

// A device that, like a pipe, does not know how much is still to come.
class StreamDevice : public QIODevice {
public:
    explicit StreamDevice(const QByteArray& data) : m_data(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // The base class counts bytes already pulled into QIODevice's own buffer but not yet consumed;
    // m_data.size() - m_at counts those not yet handed over. Both are needed: if all 16 bytes of
    // the "trailing bytes" row were buffered and 12 consumed, the sum would be 0 + 4.
    qint64 bytesAvailable() const override
    {
        return m_data.size() - m_at + QIODevice::bytesAvailable();
    }

protected:
    // Hands over at most what is left, so a request beyond the end gives a short read and, once
    // m_data is used up, 0.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_data.size() - m_at));
        std::memcpy(data, m_data.constData() + m_at, size_t(n));
        m_at += int(n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    int m_at = 0;
};

// Compares bytes because == would not do: NaN differs from itself, and -0.0 equals 0.0. The sizes
// are compared first, which keeps memcmp within both arrays.
bool sameBits(const QVector<double>& a, const QVector<double>& b)
{
    return a.size() == b.size() &&
           std::memcmp(a.constData(), b.constData(), sizeof(double) * size_t(a.size())) == 0;
}

// The spaces in the rows only set the count apart from the values: "00000001 3FF0000000000000"
// becomes 12 bytes.
QByteArray fromHex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

} // namespace

class TestSeriesFile : public QObject {
    Q_OBJECT

private slots:
    void bytesOfSmallSeries_data();
    void bytesOfSmallSeries();
    void batchOf125Days();
    void agreesWithPlainDataStream();
    void readerDistrustsTheCount_data();
    void readerDistrustsTheCount();
    void fileRoundTripAndOpenFailures();
    void failedWriteKeepsTheOldFile();
    void suggestedNames_data();
    void suggestedNames();
};

void TestSeriesFile::bytesOfSmallSeries_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty series") << QVector<double>{} << fromHex("00000000");
    QTest::newRow("1.0") << QVector<double>{1.0} << fromHex("00000001 3FF0000000000000");
    // The count takes four bytes and each value eight, high byte first. 12.0 is 1.5 * 2^3, so the
    // exponent field is 1023 + 3 = 0x402 and the fraction .5 gives the 8 that follows.
    QTest::newRow("12.0") << QVector<double>{12.0} << fromHex("00000001 4028000000000000");
    QTest::newRow("0, 1, 12 in index order")
        << QVector<double>{0.0, 1.0, 12.0}
        << fromHex("00000003 0000000000000000 3FF0000000000000 4028000000000000");
}

void TestSeriesFile::bytesOfSmallSeries()
{
    QFETCH(QVector<double>, values);
    QFETCH(QByteArray, bytes);
    // Compared as spaced hex so that a failure prints readable bytes.
    QCOMPARE(written(values).toHex(' '), bytes.toHex(' '));
}

void TestSeriesFile::batchOf125Days()
{
    // Day 0 is always 0 after a batch; days 1..125 carry the averages.
    QVector<double> series(126, 0.0);
    // Starts at 1 to leave day 0 at zero. floor() keeps whole numbers, as in 2 for day 2 and 999
    // for day 63.
    for (int day = 1; day < series.size(); ++day)
        series[day] = std::floor(1000.0 * std::sin(day / 40.0) * std::sin(day / 40.0));

    const QByteArray bytes = written(series);
    // 4 bytes of count plus 126 * 8 bytes of values; 126 is 0x7e.
    QCOMPARE(bytes.size(), 1012);
    QCOMPARE(bytes.left(4).toHex(), QByteArray("0000007e"));
    QCOMPARE(bytes.mid(4, 8), QByteArray(8, '\0'));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QVector<double> back;
    QCOMPARE(readSeries(buffer, back), SeriesReadStatus::Ok);
    QCOMPARE(back, series);
}

void TestSeriesFile::agreesWithPlainDataStream()
{
    // Values a file may never hold after a batch, so that agreement is shown
    // bit for bit and not only for whole numbers.
    const QVector<double> values{0.0,
                                 -0.0,
                                 1.0,
                                 -2.5,
                                 1e300,
                                 std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 4711.0};

    // Ours, read by plain QDataStream code.
    QByteArray ours = written(values);
    QDataStream plainIn(ours);
    // A QDataStream otherwise uses the newest format of the Qt it is built with. Pinning the
    // version here and for plainOut keeps the comparison the same under a later Qt.
    plainIn.setVersion(QDataStream::Qt_5_6);
    QVector<double> plainRead;
    plainIn >> plainRead;
    QCOMPARE(plainIn.status(), QDataStream::Ok);
    QVERIFY(sameBits(plainRead, values));
    // Nothing may follow the ninth value, so ours is exactly 4 + 9 * 8 = 76 bytes.
    QVERIFY(plainIn.atEnd());

    // Plain QDataStream code, read by ours.
    QByteArray plain;
    QDataStream plainOut(&plain, QIODevice::WriteOnly);
    plainOut.setVersion(QDataStream::Qt_5_6);
    plainOut << values;
    QCOMPARE(plain, ours);
    QBuffer buffer(&plain);
    buffer.open(QIODevice::ReadOnly);
    QVector<double> ourRead;
    QCOMPARE(readSeries(buffer, ourRead), SeriesReadStatus::Ok);
    QVERIFY(sameBits(ourRead, values));
}

void TestSeriesFile::readerDistrustsTheCount_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("sequential");
    QTest::addColumn<SeriesReadStatus>("status");
    QTest::addColumn<QVector<double>>("after");
    QTest::addColumn<qint64>("leftUnread");

    // Must equal what readerDistrustsTheCount() puts into its vector before reading. Damaged input
    // has to leave those values alone, whereas a count of 0 empties the vector.
    const QVector<double> earlier{7.0, 8.0, 9.0};
    struct Case {
        const char* name;
        QByteArray bytes;
        SeriesReadStatus status;
        QVector<double> after;
        qint64 leftUnread; // checked only when the series was read
    };
    // A count is believed only if 8 bytes per value really follow. "count 2, one value" needs 16
    // and has 8; "last value cut short" has 15. In the text file "Day," reads as a count of
    // 1147238700, with 19 bytes behind it. Bytes beyond the counted values are no error and stay
    // unread: the second series of two values leaves 4 + 16 = 20.
    const Case cases[] = {
        {"no bytes at all", {}, SeriesReadStatus::Damaged, earlier, 0},
        {"count cut short", fromHex("0000"), SeriesReadStatus::Damaged, earlier, 0},
        {"count 0", fromHex("00000000"), SeriesReadStatus::NoData, {}, 0},
        {"count 0, then bytes",
         fromHex("00000000 3FF0000000000000"),
         SeriesReadStatus::NoData,
         {},
         0},
        {"count 2, one value", fromHex("00000002 3FF0000000000000"), SeriesReadStatus::Damaged,
         earlier, 0},
        {"last value cut short", fromHex("00000002 3FF0000000000000 40280000000000"),
         SeriesReadStatus::Damaged, earlier, 0},
        {"count 2^32 - 1", fromHex("FFFFFFFF 3FF0000000000000"), SeriesReadStatus::Damaged, earlier,
         0},
        {"count 2^31 - 1", fromHex("7FFFFFFF 3FF0000000000000 4028000000000000"),
         SeriesReadStatus::Damaged, earlier, 0},
        {"a text file", QByteArray("Day,Infected\n1,12\n2,30\n"), SeriesReadStatus::Damaged,
         earlier, 0},
        {"trailing bytes",
         fromHex("00000001 4028000000000000 DEADBEEF"),
         SeriesReadStatus::Ok,
         {12.0},
         4},
        {"a whole second series behind",
         fromHex("00000001 3FF0000000000000") + written({1, 2}),
         SeriesReadStatus::Ok,
         {1.0},
         20},
    };
    for (const Case& c : cases) {
        // Runs each case on a device that knows its size and on one that does not, since a reader
        // could check the count against size() on the first but not on the second.
        for (bool sequential : {false, true}) {
            QTest::addRow("%s%s", c.name, sequential ? ", stream" : "")
                << c.bytes << sequential << c.status << c.after << c.leftUnread;
        }
    }
}

void TestSeriesFile::readerDistrustsTheCount()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, sequential);
    QFETCH(SeriesReadStatus, status);
    QFETCH(QVector<double>, after);
    QFETCH(qint64, leftUnread);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StreamDevice stream(bytes);
    // The cast gives both branches a common type; QBuffer and StreamDevice are otherwise unrelated
    // and the conditional would not compile.
    QIODevice& device = sequential ? static_cast<QIODevice&>(stream) : buffer;

    // Filled beforehand to show whether a failed read touches the caller's vector.
    QVector<double> values{7.0, 8.0, 9.0};
    QCOMPARE(readSeries(device, values), status);
    QCOMPARE(values, after);
    if (status == SeriesReadStatus::Ok)
        QCOMPARE(device.bytesAvailable(), leftUnread);
}

void TestSeriesFile::fileRoundTripAndOpenFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Virus_1_H1N1_Mon Dec 14 09_16_09 2026.data");
    const QVector<double> series{0, 3, 14, 15, 9};

    QString error;
    QVERIFY2(writeSeriesFile(path, series, &error), qPrintable(error));
    // 4 + 8 * 5 = 44 bytes, so the file holds the bare series and nothing else.
    QCOMPARE(QFileInfo(path).size(), 4 + 8 * series.size());
    QVector<double> back;
    QCOMPARE(readSeriesFile(path, back, &error), SeriesReadStatus::Ok);
    QCOMPARE(back, series);

    // Saving again replaces the old series completely, also a longer one.
    QVERIFY(writeSeriesFile(path, {5, 6}, &error));
    QCOMPARE(readSeriesFile(path, back), SeriesReadStatus::Ok);
    QCOMPARE(back, QVector<double>({5, 6}));

    // A folder that does not exist: nothing is written, the reason is given.
    const QString missing = dir.filePath("no such folder/x.data");
    // Cleared so that a text found afterwards must come from the failing call.
    error.clear();
    QVERIFY(!writeSeriesFile(missing, series, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(missing));

    error.clear();
    QCOMPARE(readSeriesFile(missing, back, &error), SeriesReadStatus::OpenFailed);
    QVERIFY(!error.isEmpty());
    // A file that cannot be opened leaves the vector with the series read before.
    QCOMPARE(back, QVector<double>({5, 6}));
}

void TestSeriesFile::failedWriteKeepsTheOldFile()
{
#ifdef Q_OS_UNIX
    // A full disk, played by a file size limit of 100 bytes: permissions
    // cannot make a write fail when the tests run as root.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("good.data");
    const QVector<double> good{0, 1, 2};
    // Written before the limit is set; at 4 + 3 * 8 = 28 bytes it is the file that must survive.
    QVERIFY(writeSeriesFile(path, good));
    const QByteArray goodBytes = written(good);

    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 100;
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an ordinary error that writeSeriesFile() can report.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString error;
    // 4 + 126 * 8 = 1012 bytes, well over the limit of 100.
    const bool ok = writeSeriesFile(path, QVector<double>(126, 1.0), &error);
    // Limit and handler are restored before the result is checked: a failing QVERIFY returns at
    // once, and the limit would then hold for the rest of the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), goodBytes);
    // The old file must also be alone in the folder, with no partial or temporary file left by the
    // failed write.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"good.data"});
#else
    QSKIP("needs a file size limit");
#endif
}

void TestSeriesFile::suggestedNames_data()
{
    QTest::addColumn<ResultKind>("kind");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("name");

    const QDateTime dec14(QDate(2026, 12, 14), QTime(9, 16, 9));
    QTest::newRow("virus 1, H1N1")
        << ResultKind::Virus1 << 0 << dec14 << "Virus_1_H1N1_Mon Dec 14 09_16_09 2026";
    QTest::newRow("virus 2, leading zeros of the time kept")
        << ResultKind::Virus2 << 0 << QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3))
        << "Virus_2_H1N1_Mon Dec 14 09_05_03 2026";
    QTest::newRow("total, H3N2, day without leading zero")
        << ResultKind::Total << 1 << QDateTime(QDate(2026, 3, 3), QTime(17, 5, 44))
        << "Virus_Total_H3N2_Tue Mar 3 17_05_44 2026";
    // Profile 6 stands for the values other than 1: they fall back to H1N1 rather than giving an
    // error or an empty part in the name.
    QTest::newRow("any profile but 1 is H1N1")
        << ResultKind::Virus1 << 6 << dec14 << "Virus_1_H1N1_Mon Dec 14 09_16_09 2026";
}

void TestSeriesFile::suggestedNames()
{
    QFETCH(ResultKind, kind);
    QFETCH(int, profile);
    QFETCH(QDateTime, now);
    QFETCH(QString, name);
    // Day 1 is Monday in QLocale. The expected names contain English day and month names, so under
    // another system locale the rows are skipped rather than failed.
    if (QLocale::system().dayName(1, QLocale::ShortFormat) != QLatin1String("Mon"))
        QSKIP("day and month names follow the system locale, which is not English here");
    QCOMPARE(suggestedSeriesName(kind, profile, now), name);
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestSeriesFile)
#include "tst_seriesfile.moc"
