/*
 * Feeds HTML to FlattenDeepNesting and checks the markup it returns and the number of tags it
 * dropped, first with a limit of 2 and then with the default limit.
 */
#include "model/RichText.h"

#include <gtest/gtest.h>

using quillmar::content::FlattenDeepNesting;

TEST(RichText, NestingDeeperThanTheLimitIsFlattenedAndTheTextStays)
{
    struct Case
    {
        const char* html;
        const char* flat; // with a limit of 2
        // Counts tags, not elements: the third div loses its start and its end tag, which makes 2,
        // and the two unclosed p elements lose one start tag each, also 2.
        int dropped;
    } cases[] = {
        {"<p>plain <b>bold</b></p>", "<p>plain <b>bold</b></p>", 0},
        {"<div><div><div>deep</div></div></div>", "<div><div>deep</div></div>", 2},
        {"<ul><li>a<ul><li>b</li></ul></li></ul>", "<ul><li>ab</li></ul>", 4},
        {"<div><br><img src=x><div a='>'>x</div></div>",
         "<div><br><img src=x><div a='>'>x</div></div>", 0},
        {"<!-- <div><div><div> --><p>c</p>", "<!-- <div><div><div> --><p>c</p>", 0},
        {"<div><div><p>unclosed<p>again</div></div>", "<div><div>unclosedagain</div></div>", 2},
        {"</i>stray end", "</i>stray end", 0},
        {"<div", "<div", 0},
    };
    for (const Case& c : cases) {
        // No real count is -1, so the rows that expect 0 also show that the count gets written.
        int dropped = -1;
        const QString out = FlattenDeepNesting(QString::fromLatin1(c.html), 2, &dropped);
        EXPECT_EQ(out, QString::fromLatin1(c.flat)) << c.html;
        EXPECT_EQ(dropped, c.dropped) << c.html;
    }
    // Twenty thousand levels come out at the limit, with every word.
    QString deep;
    for (int i = 0; i < 20000; ++i)
        deep += QStringLiteral("<div>w");
    const QString flat = FlattenDeepNesting(deep);
    EXPECT_EQ(flat.count(QStringLiteral("<div>")), quillmar::content::kMaxRichTextNesting);
    EXPECT_EQ(flat.count(QLatin1Char('w')), 20000);
}
