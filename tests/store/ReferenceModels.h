#pragma once

// The simple reference models that the store's fast paths are compared
// with: the obvious, slow way of each answer, a scan from the top.

#include "store/Cp1251.h"
#include "store/LineList.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace storetest
{

/// The obvious implementation the index must agree with.
class NaiveList
{
  public:
    std::vector<QByteArray> lines;

    static QByteArray folded(QByteArrayView s)
    {
        QByteArray out(s.size(), '\0');
        for (qsizetype i = 0; i < s.size(); ++i)
            out[i] = char(cp1251::fold(static_cast<unsigned char>(s[i])));
        return out;
    }
    qsizetype indexOfName(QByteArrayView name) const
    {
        const QByteArray key = folded(name);
        for (size_t i = 0; i < lines.size(); ++i) {
            const qsizetype eq = lines[i].indexOf('=');
            if (eq >= 0 && folded(lines[i].left(eq)) == key)
                return qsizetype(i);
        }
        return -1;
    }
    QByteArray valueOf(QByteArrayView name) const
    {
        const qsizetype i = indexOfName(name);
        return i < 0 ? QByteArray() : lines[size_t(i)].mid(lines[size_t(i)].indexOf('=') + 1);
    }
    void setValue(const QByteArray &name, const QByteArray &value)
    {
        const qsizetype i = indexOfName(name);
        if (value.isEmpty()) {
            if (i >= 0)
                lines.erase(lines.begin() + i);
        } else if (i >= 0) {
            lines[size_t(i)] = name + '=' + value;
        } else {
            lines.push_back(name + '=' + value);
        }
    }
};

/// The first line named \a name (in any case), found by a scan.
inline qsizetype scanForName(const LineList &list, QByteArrayView name)
{
    for (qsizetype i = 0; i < list.count(); ++i) {
        if (list.hasName(i) && cp1251::equalsFolded(list.nameAt(i), name))
            return i;
    }
    return -1;
}

/// The word lines of \a list by the rule itself: a line whose name's first
/// line (in any case) has the value of one space.
inline std::vector<std::uint32_t> naiveWords(const LineList &list)
{
    std::vector<std::uint32_t> out;
    for (qsizetype i = 0; i < list.count(); ++i) {
        qsizetype first = -1;
        for (qsizetype j = 0; j < list.count() && first < 0; ++j) {
            if (list.hasName(j) && cp1251::equalsFolded(list.nameAt(j), list.nameAt(i)))
                first = j;
        }
        if (first >= 0 && list.valueAt(first) == " ")
            out.push_back(std::uint32_t(i));
    }
    return out;
}

/// The expression lines of \a list: a name ending in a case-exact "Vir".
inline std::vector<std::uint32_t> naiveExpressions(const LineList &list)
{
    std::vector<std::uint32_t> out;
    for (qsizetype i = 0; i < list.count(); ++i) {
        if (list.hasName(i) && list.nameAt(i).endsWith("Vir"))
            out.push_back(std::uint32_t(i));
    }
    return out;
}

} // namespace storetest
