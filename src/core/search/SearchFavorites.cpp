/*
 * Turns the list of search favorites into one run of text and back; reader and writer agree on a
 * length that counts the rule digit.
 */
#include "SearchFavorites.h"

namespace quillmar::search {

QList<shell::SearchFavorite> ReadFavorites(const QString& text)
{
    QList<shell::SearchFavorite> favorites;
    qsizetype at = 0;
    while (at + 3 <= text.size()) {
        bool ok = false;
        const int length = text.mid(at, 2).toInt(&ok);
        if (!ok || length < 1 || at + 2 + length > text.size())
            break;
        const QChar rule = text[at + 2];
        if (!rule.isDigit())
            break;
        favorites.append({text.mid(at + 3, length - 1), rule != QLatin1Char('0')});
        // For "041cat" the length 4 covers "1" and "cat", so the next entry starts at 2 + 4 = 6.
        at += 2 + length;
    }
    return favorites;
}

QString WriteFavorites(const QList<shell::SearchFavorite>& favorites)
{
    QString text;
    for (qsizetype i = 0; i < favorites.size() && i < kMaxFavorites; ++i) {
        // With the rule digit, 98 characters give a length of 99, the most two digits hold.
        const QString criteria = favorites[i].criteria.left(kMaxFavoriteLength);
        text += QString::number(criteria.size() + 1).rightJustified(2, QLatin1Char('0')) +
                (favorites[i].matchAll ? QLatin1Char('1') : QLatin1Char('0')) + criteria;
    }
    return text;
}

} // namespace quillmar::search
