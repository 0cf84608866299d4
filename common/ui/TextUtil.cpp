/*
 * Text helpers and the module's store of lent services. FitText trims a string to a pixel width by
 * measuring ever longer prefixes plus an ellipsis. MakeFont turns a skin face and height into a
 * pixel-sized font with fallbacks. The setters fill module-wide state that ShowMessage reads: with
 * no message-box service it returns kIdOk without showing anything.
 */
#include "common/ui/TextUtil.h"

#include <QHash>

namespace zanto::ui {
namespace {

// One set per copy of this module; each setter overwrites its slot, so the last call wins.
SkinServices g_services;
StringLookupProc g_strings = nullptr;

// Length of the character that starts at i (2 for a surrogate pair).
qsizetype CharLength(const QString& text, qsizetype i) {
    // An unpaired surrogate counts as one character, so the cut never splits a valid pair.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        return 2;
    }
    return 1;
}

}  // namespace

QString FitText(const QFontMetrics& metrics, const QString& text, int available, int reserved) {
    static const QString kEllipsis = QStringLiteral("...");
    // reserved is width kept free beside the text. Empty text, or text that fits with it, comes
    // back unchanged.
    if (text.isEmpty() || metrics.horizontalAdvance(text) + reserved <= available) {
        return text;
    }
    const int ellipsis = metrics.horizontalAdvance(kEllipsis);
    qsizetype cut = 0;
    // With available 50, reserved 0, an ellipsis of 9 and 8 px per character, five characters fit
    // (40 + 9 = 49) and six do not (57), giving the first five plus "...". When not even the
    // ellipsis fits, cut stays 0 and "..." alone is returned.
    while (cut < text.size()) {
        const qsizetype next = cut + CharLength(text, cut);
        if (metrics.horizontalAdvance(text.left(next)) + ellipsis + reserved > available) {
            break;
        }
        cut = next;
    }
    return text.left(cut) + kEllipsis;
}

QString MappedFontFamily(const QString& face) {
    // Installed faces with metrics close to the skin's: a sans of Arial's widths, a serif of Times'
    // widths and a geometric sans.
    static const QHash<QString, QString> kMap = {
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms serif"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("century gothic"), QStringLiteral("URW Gothic")},
    };
    // Looked up in lower case; a face not in the table is returned as given.
    return kMap.value(face.toLower(), face);
}

QFont MakeFont(const QString& face, int height) {
    QFont font;
    const QString mapped = MappedFontFamily(face);
    // Families are tried in order: the mapped face, the skin's own face, then DejaVu Sans.
    font.setFamilies({mapped, face, QStringLiteral("DejaVu Sans")});
    // Height 0 becomes 11 px; a negative height counts by its size, so -13 and 13 both give 13 px.
    font.setPixelSize(height == 0 ? 11 : (height < 0 ? -height : height));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // The check is case-sensitive, so only a mapped family containing "Serif" gets the serif hint.
    font.setStyleHint(mapped.contains(QStringLiteral("Serif")) ? QFont::Serif : QFont::SansSerif);
    return font;
}

void SetSkinRgnProc(SkinRgnProc proc) { g_services.region = proc; }
void SetSkinBitmapProc(SkinBitmapProc proc) { g_services.bitmap = proc; }
void SetSkinFontProc(SkinFontProc proc) { g_services.font = proc; }
void SetMessageBoxProc(MessageBoxProc proc) { g_services.messageBox = proc; }
void SetMessageBoxMakeProc(MessageBoxMakeProc proc) { g_services.messageBoxMake = proc; }
const SkinServices& LentSkinServices() { return g_services; }
void SetStringLookup(StringLookupProc lookup) { g_strings = lookup; }

int ShowMessage(const QString& text, QWidget* owner, unsigned type) {
    if (g_services.messageBox == nullptr) {
        // Without a box service the message counts as acknowledged with OK.
        return kIdOk;
    }
    // The UTF-8 bytes live in a local that outlasts the call, so the pointer stays valid
    // throughout.
    const QByteArray utf8 = text.toUtf8();
    return g_services.messageBox(utf8.constData(), owner, type);
}

int ShowMessage(int stringId, QWidget* owner, unsigned type) {
    // Without a string lookup an empty text is passed on.
    return ShowMessage(g_strings != nullptr ? g_strings(stringId) : QString(), owner, type);
}

}  // namespace zanto::ui
