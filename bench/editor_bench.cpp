// The note editor under load, in the real widget (offscreen): a key typed into the middle of
// the largest note the editor takes (200,000 characters, about 33,000 words; spelling checked
// while typing) until it is painted, and opening a note that holds 20 pictures of about 1 MB
// each until it is painted. Run from a Release build:
//   editor_bench --benchmark_repetitions=3

#include "noteeditor/NoteEditorWidget.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <benchmark/benchmark.h>

namespace {

using quillmar::gui::NoteEditorWidget;

// Paragraphs of words, some misspelt, to the editor's length limit.
QString largeNote()
{
    static const QStringList words = {"garden", "ledger", "winter",  "harbour", "almond", "copper",
                                      "meadow", "violin", "saffron", "lantern", "qwzrt",  "beacon"};
    QRandomGenerator random(5);
    QString html;
    qsizetype length = 0;
    while (length < NoteEditorWidget::kMaxLength - 2000) {
        QString paragraph;
        for (int w = 0; w < 60; ++w)
            paragraph += words[random.bounded(int(words.size()))] + QLatin1Char(' ');
        length += paragraph.size() + 1;
        html += QStringLiteral("<p>") + paragraph + QStringLiteral("</p>");
    }
    return html;
}

void BM_KeyToPaintInTheLargestNote(benchmark::State& state)
{
    QTemporaryDir dictionary;
    NoteEditorWidget editor(dictionary.filePath(QStringLiteral("custom.dic")));
    editor.resize(900, 700);
    editor.show();
    (void)QTest::qWaitForWindowExposed(&editor);
    editor.setCheckWhileTyping(true);
    editor.setRichText(largeNote());
    QTextEdit* text = editor.editor();
    QTextCursor middle(text->document());
    middle.setPosition(text->document()->characterCount() / 2);
    text->setTextCursor(middle);
    text->setFocus();
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(text, Qt::Key_A);
        text->viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["characters"] = double(text->document()->characterCount());
}

// A picture of about 1 MB as PNG (noise does not compress), as a data address.
QString pictureSource(int seed)
{
    QImage image(700, 500, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

void BM_OpenANoteOfTwentyPictures(benchmark::State& state)
{
    QString html;
    qsizetype bytes = 0;
    for (int i = 0; i < 20; ++i) {
        const QString source = pictureSource(i);
        bytes += source.size() * 3 / 4;
        html += QStringLiteral("<p>Picture %1</p><p><img src=\"%2\"></p>").arg(i).arg(source);
    }
    QTemporaryDir dictionary;
    NoteEditorWidget editor(dictionary.filePath(QStringLiteral("custom.dic")));
    editor.resize(900, 700);
    editor.show();
    (void)QTest::qWaitForWindowExposed(&editor);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        editor.setRichText(html);
        editor.editor()->viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        editor.setRichText(QString());
        QApplication::processEvents();
    }
    state.counters["picture_MB"] = double(bytes) / 20 / 1048576.0;
}

BENCHMARK(BM_KeyToPaintInTheLargestNote)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenANoteOfTwentyPictures)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
