#include "NumberReader.h"

#include <QFile>

#include <charconv>
#include <cctype>
#include <cmath>

namespace {

// Numbers are parsed without the process locale: the application runs under the
// user's locale, in which a decimal comma would otherwise change what "0.5" means.
const char* skipPlus(const QByteArray& token)
{
    const char* p = token.constData();
    if (token.size() > 1 && p[0] == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    return p;
}

bool parseWhole(const QByteArray& token, int& value)
{
    const char* end = token.constData() + token.size();
    const auto result = std::from_chars(skipPlus(token), end, value, 10);
    return result.ec == std::errc() && result.ptr == end;
}

bool parseReal(const QByteArray& token, float& value)
{
    const char* end = token.constData() + token.size();
    const auto result = std::from_chars(skipPlus(token), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

} // namespace

NumberReader::NumberReader(const QString& path, const QString& fileName) : m_fileName(fileName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("%1: cannot open the file (%2)").arg(fileName, file.errorString());
        return;
    }
    m_data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("%1: cannot read the file (%2)").arg(fileName, file.errorString());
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
    if (ok())
        m_error = QStringLiteral("%1: %2 %3").arg(m_fileName, position(), what);
}

bool NumberReader::nextToken(QByteArray& token, const char* field, const char* kind)
{
    if (!ok())
        return false;
    ++m_column;
    ++m_valueCount;
    m_field = QString::fromLatin1(field);
    const int n = m_data.size();
    while (m_pos < n && std::isspace(static_cast<unsigned char>(m_data[m_pos])))
        ++m_pos;
    if (m_pos >= n) {
        fail(QStringLiteral("must be %1, but the file ends here").arg(QLatin1String(kind)));
        return false;
    }
    const int start = m_pos;
    while (m_pos < n && !std::isspace(static_cast<unsigned char>(m_data[m_pos])))
        ++m_pos;
    token = m_data.mid(start, m_pos - start);
    return true;
}

bool NumberReader::readInt(int& out, const char* field)
{
    QByteArray token;
    if (!nextToken(token, field, "a whole number"))
        return false;
    int value = 0;
    if (!parseWhole(token, value)) {
        fail(QStringLiteral("must be a whole number, found \"%1\"")
                 .arg(QString::fromUtf8(token.left(40))));
        return false;
    }
    out = value;
    return true;
}

bool NumberReader::readFloat(float& out, const char* field)
{
    QByteArray token;
    if (!nextToken(token, field, "a number"))
        return false;
    float value = 0;
    if (!parseReal(token, value)) {
        fail(QStringLiteral("must be a number, found \"%1\"").arg(QString::fromUtf8(token.left(40))));
        return false;
    }
    out = value;
    return true;
}
