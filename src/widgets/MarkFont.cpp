#include "MarkFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>

namespace markfont
{

namespace
{

// The ink of every glyph of \a text laid out in \a font, in line coordinates
// (the line's top at 0).
QList<QRectF> ink(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    QList<QRectF> rects;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            rects.append(run.rawFont().boundingRect(glyphs[i]).translated(positions[i]));
    }
    return rects;
}

// Whether the system has \a family; its fonts may be listed by foundry too
// ("Nimbus Sans [urw]").
bool isInstalled(const QString &family)
{
    const QStringList installed = QFontDatabase::families();
    return std::any_of(installed.begin(), installed.end(), [&](const QString &name) {
        return name.compare(family, Qt::CaseInsensitive) == 0 ||
               name.startsWith(family + QStringLiteral(" ["), Qt::CaseInsensitive);
    });
}

} // namespace

bool drawsMarksOver(const QFont &font)
{
    const QList<QRectF> letter = ink(QStringLiteral("а"), font);
    const QList<QRectF> marked = ink(QStringLiteral("а\u0301"), font);
    if (letter.size() != 1 || marked.size() != 2)
        return false;
    const QRectF base = letter.constFirst();
    // The glyphs need not come in text order: the mark is the one that is
    // not the letter.
    const QRectF mark = marked.at(0) == base ? marked.at(1) : marked.at(0);
    if (mark.isEmpty() || marked.indexOf(base) < 0)
        return false;
    const qreal line = QFontMetricsF(font).height();
    return mark.top() >= -line * 0.1 && mark.bottom() <= base.top() + base.height() * 0.25 &&
           mark.center().x() >= base.left() && mark.center().x() <= base.right();
}

QStringList candidates()
{
    return {QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
            QStringLiteral("Arial"),       QStringLiteral("Noto Sans"),
            QStringLiteral("FreeSans"),    QStringLiteral("Segoe UI"),
            QStringLiteral("Tahoma"),      QStringLiteral("Helvetica")};
}

QFont withMarks(const QFont &font, const QStringList &families)
{
    if (drawsMarksOver(font))
        return font;
    for (const QString &family : families.isEmpty() ? candidates() : families) {
        // A family the system lacks would quietly be replaced by another.
        if (!isInstalled(family))
            continue;
        QFont other = font;
        other.setFamilies({family});
        if (QFontInfo(other).family().startsWith(family, Qt::CaseInsensitive) &&
            drawsMarksOver(other))
            return other;
    }
    return font;
}

QStringList textWidgetClasses()
{
    return {QStringLiteral("QAbstractItemView"), QStringLiteral("QLineEdit"),
            QStringLiteral("QPlainTextEdit"), QStringLiteral("QTextEdit")};
}

void useForDictionaryText()
{
    const QFont base = QApplication::font();
    const QFont marks = withMarks(base);
    if (marks == base)
        return;
    // Only where a stress mark can stand: the rest of the window keeps the
    // look its users know.
    for (const QString &name : textWidgetClasses())
        QApplication::setFont(marks, name.toLatin1().constData());
}

} // namespace markfont
