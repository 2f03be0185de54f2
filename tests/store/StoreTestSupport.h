#pragma once

// Small helpers shared by the store tests: fixtures are written in the test
// sources as UTF-8 and turned into the Windows-1251 bytes the store holds.

#include "store/Cp1251.h"
#include "store/LineList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace storetest
{

/// The Windows-1251 bytes of a UTF-8 literal; throws when the literal holds a
/// character the code page lacks (a mistake in the test itself).
inline QByteArray cp(const char *utf8)
{
    return cp1251::fromUnicodeOrThrow(QString::fromUtf8(utf8));
}

/// Readable form of store bytes for failure messages: decoded, with control
/// characters shown as escapes so that CR, LF and NUL stay visible.
inline std::string visible(QByteArrayView bytes)
{
    std::string out = "\"";
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\r') {
            out += "\\r";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '"' || b == '\\') {
            out += '\\';
            out += char(b);
        } else if (b < 0x20 || b == 0x7f || b == 0x98) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += QString(QChar(cp1251::toUnicode(b))).toUtf8().toStdString();
        }
    }
    out += '"';
    return out;
}

inline std::vector<QByteArray> linesOf(const LineList &list)
{
    std::vector<QByteArray> out;
    for (qsizetype i = 0; i < list.count(); ++i)
        out.push_back(list.line(i).toByteArray());
    return out;
}

inline LineList listOf(const QByteArray &text)
{
    LineList list;
    list.setText(text);
    return list;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

} // namespace storetest

// GoogleTest finds these through argument-dependent lookup, so failures show
// Cyrillic text instead of lists of byte values.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << storetest::visible(bytes);
}
inline void PrintTo(QByteArrayView bytes, std::ostream *os)
{
    *os << storetest::visible(bytes);
}
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
