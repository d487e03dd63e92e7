#include "NumberReader.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cctype>
#include <cmath>

namespace {

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Numbers are parsed without the process locale: the application runs under the
// user's locale, in which a decimal comma would otherwise change what "0.5" means.
const char* skipPlus(const QByteArray& token)
{
    const char* p = token.constData();
    if (token.size() > 1 && p[0] == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    return p;
}

enum class Parsed { Ok, NotANumber, OutOfRange };

Parsed parseWhole(const QByteArray& token, int& value)
{
    const char* end = token.constData() + token.size();
    const auto result = std::from_chars(skipPlus(token), end, value, 10);
    if (result.ptr != end)
        return Parsed::NotANumber;
    if (result.ec == std::errc::result_out_of_range)
        return Parsed::OutOfRange;
    return result.ec == std::errc() ? Parsed::Ok : Parsed::NotANumber;
}

// A number written correctly but too large (or too close to 0) for a
// single-precision float is out of range, not "not a number".
Parsed parseReal(const QByteArray& token, float& value)
{
    const char* end = token.constData() + token.size();
    const auto result = std::from_chars(skipPlus(token), end, value);
    if (result.ptr != end)
        return Parsed::NotANumber;
    if (result.ec == std::errc::result_out_of_range)
        return Parsed::OutOfRange;
    if (result.ec != std::errc() || !std::isfinite(value))
        return Parsed::NotANumber;
    return Parsed::Ok;
}

QString number(double x)
{
    return QString::number(x, 'g', 6);
}

} // namespace

NumberReader::NumberReader(const QString& path, const QString& fileName) : m_fileName(fileName)
{
    // Looked at before opening: opening a named pipe waits for a writer that
    // may never come, and a device such as /dev/zero never ends.
    const QFileInfo info(path);
    if (info.exists() && info.isDir()) {
        m_error = QStringLiteral("%1: is a folder, not a file").arg(fileName);
        return;
    }
    if (info.exists() && !info.isFile()) {
        m_error = QStringLiteral("%1: is not a regular file (a device, pipe or socket); "
                                 "the inputs must be plain text files")
                      .arg(fileName);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("%1: cannot open the file (%2)").arg(fileName, file.errorString());
        return;
    }
    if (file.size() > MaxInputFileBytes) {
        m_error =
            QStringLiteral("%1: is %2 bytes long, more than an input file may hold (%3 bytes)")
                .arg(fileName)
                .arg(file.size())
                .arg(MaxInputFileBytes);
        return;
    }
    // Read no more than the bound even if the file grows meanwhile.
    m_data = file.read(MaxInputFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("%1: cannot read the file (%2)").arg(fileName, file.errorString());
        return;
    }
    if (m_data.size() > MaxInputFileBytes) {
        m_error = QStringLiteral("%1: is more than %2 bytes long, more than an input file may hold")
                      .arg(fileName)
                      .arg(MaxInputFileBytes);
        return;
    }
    // Editors on some systems begin a UTF-8 file with a byte-order mark; it is
    // no part of the first number. UTF-16 text is a different encoding of
    // every digit and cannot be read as numbers.
    if (m_data.startsWith("\xEF\xBB\xBF")) {
        m_pos = 3;
    } else if (m_data.startsWith("\xFF\xFE") || m_data.startsWith("\xFE\xFF")) {
        m_error =
            QStringLiteral("%1: is saved as UTF-16 text; save it as plain text (ASCII or UTF-8)")
                .arg(fileName);
        return;
    }
    m_open = true;
}

LoadStatus NumberReader::status() const
{
    return ok() ? LoadStatus::success() : LoadStatus::failure(m_error);
}

QString NumberReader::position() const
{
    if (m_row >= 0)
        return QStringLiteral("row %1, value %2 (%3)").arg(m_row).arg(m_column).arg(m_field);
    return QStringLiteral("value %1 (%2)").arg(m_valueCount).arg(m_field);
}

void NumberReader::fail(const QString& what)
{
    if (!ok())
        return;
    // A row with a value too many puts every later value out of place; the
    // problem those values show is a consequence, not the cause.
    if (!m_extraValue.isEmpty())
        m_error = m_extraValue;
    else
        m_error = QStringLiteral("%1: %2 %3").arg(m_fileName, position(), what);
}

void NumberReader::beginRow(int row)
{
    if (ok() && m_row >= 0 && m_column > 0 && m_extraValue.isEmpty())
        noteExtraValues();
    m_row = row;
    m_column = 0;
    m_rowStart = -1;
    m_rowEnd = -1;
}

// Called when the row just read is complete. A row that begins its line and
// is followed on that line by values that do not make whole records (files may
// be written several records to a line) has an extra column there.
void NumberReader::noteExtraValues()
{
    const int n = m_data.size();
    int lineStart = m_rowStart;
    while (lineStart > 0 && m_data[lineStart - 1] != '\n')
        --lineStart;
    for (int i = lineStart; i < m_rowStart; ++i)
        if (!isBlank(m_data[i]))
            return; // the row does not begin its line
    const int lineEnd = m_data.indexOf('\n', m_rowStart);
    if (lineEnd >= 0 && lineEnd < m_rowEnd)
        return; // the row is spread over lines
    int extra = 0;
    QByteArray first;
    int p = m_rowEnd;
    while (p < n && m_data[p] != '\n') {
        if (isBlank(m_data[p])) {
            ++p;
            continue;
        }
        const int start = p;
        while (p < n && !isBlank(m_data[p]))
            ++p;
        if (extra++ == 0)
            first = m_data.mid(start, p - start);
    }
    if (extra % m_column == 0)
        return; // none, or whole records

    m_extraValue =
        QStringLiteral("%1: row %2 has more than %3 values: found %4 after value %3 (%5)")
            .arg(m_fileName)
            .arg(m_row)
            .arg(m_column)
            .arg(shown(first), m_field);
}

QString NumberReader::shown(const QByteArray& token)
{
    constexpr int MaxShown = 40;
    const QByteArray cut = token.left(MaxShown);
    QString text;
    for (int i = 0; i < cut.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(cut[i]);
        if (c > 0x20 && c < 0x7F)
            text += QLatin1Char(char(c));
        else
            text += QStringLiteral("\\x") +
                    QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    if (token.size() > MaxShown)
        text += QStringLiteral("...");
    QString result = QLatin1Char('"') + text + QLatin1Char('"');
    if (token.contains("\xEF\xBB\xBF"))
        result += QStringLiteral(" (a byte-order mark, U+FEFF, inside the file)");
    return result;
}

QString NumberReader::describe(IntRange range)
{
    if (range.max == INT_MAX)
        return QStringLiteral("at least %1").arg(range.min);
    if (range.max == range.min + 1)
        return QStringLiteral("%1 or %2").arg(range.min).arg(range.max);
    return QStringLiteral("%1 to %2").arg(range.min).arg(range.max);
}

QString NumberReader::describe(RealRange range)
{
    if (range.max >= double(FLT_MAX))
        return QStringLiteral("a number %1 %2")
            .arg(range.minExcluded ? QStringLiteral("greater than") : QStringLiteral("at least"),
                 number(range.min));
    return QStringLiteral("%1 to %2").arg(number(range.min), number(range.max));
}

bool NumberReader::nextToken(QByteArray& token, const char* field, const char* kind)
{
    if (!ok())
        return false;
    ++m_column;
    ++m_valueCount;
    m_field = QString::fromLatin1(field);
    const int n = m_data.size();
    while (m_pos < n && isBlank(m_data[m_pos]))
        ++m_pos;
    if (m_pos >= n) {
        fail(QStringLiteral("must be %1, but the file ends here").arg(QLatin1String(kind)));
        return false;
    }
    const int start = m_pos;
    while (m_pos < n && !isBlank(m_data[m_pos]))
        ++m_pos;
    if (m_column == 1)
        m_rowStart = start;
    m_rowEnd = m_pos;
    token = m_data.mid(start, m_pos - start);
    return true;
}

template <class T, class Parse>
bool NumberReader::readNumber(T& value, QByteArray& token, const char* field, const char* kind,
                              const QString& expected, Parse parse)
{
    if (!nextToken(token, field, kind))
        return false;
    switch (parse(token, value)) {
    case Parsed::NotANumber:
        fail(QStringLiteral("must be %1, found %2").arg(QLatin1String(kind), shown(token)));
        return false;
    case Parsed::OutOfRange:
        fail(QStringLiteral("must be %1, found %2, which is out of range")
                 .arg(expected, shown(token)));
        return false;
    case Parsed::Ok:
        break;
    }
    return true;
}

bool NumberReader::readInt(int& out, const char* field)
{
    return readInt(out, field, IntRange{});
}

bool NumberReader::readInt(int& out, const char* field, IntRange range)
{
    const bool bounded = range.min != INT_MIN || range.max != INT_MAX;
    const QString expected = bounded ? describe(range) : QStringLiteral("a whole number");
    QByteArray token;
    int value = 0;
    if (!readNumber(value, token, field, "a whole number", expected, parseWhole))
        return false;
    if (value < range.min || value > range.max) {
        fail(QStringLiteral("must be %1, found %2").arg(expected).arg(value));
        return false;
    }
    out = value;
    return true;
}

bool NumberReader::readFloat(float& out, const char* field)
{
    return readFloat(out, field, RealRange{});
}

bool NumberReader::readFloat(float& out, const char* field, RealRange range)
{
    const bool bounded = range.min > -double(FLT_MAX) || range.max < double(FLT_MAX);
    const QString expected = bounded ? describe(range) : QStringLiteral("a number");
    QByteArray token;
    float value = 0;
    if (!readNumber(value, token, field, "a number", expected, parseReal))
        return false;
    const double v = value;
    const bool aboveMin = range.minExcluded ? v > range.min : v >= range.min;
    if (!aboveMin || v > range.max) {
        fail(QStringLiteral("must be %1, found %2")
                 .arg(expected,
                      QString::fromLatin1(token.constData() + (token.startsWith('+') ? 1 : 0))));
        return false;
    }
    out = value;
    return true;
}
