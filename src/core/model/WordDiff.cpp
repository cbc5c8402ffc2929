#include "WordDiff.h"

#include <QRegularExpression>
#include <algorithm>

namespace quillmar::content {

namespace {

QStringList Words(const QString& text)
{
    static const QRegularExpression unit(QStringLiteral("\\s+|[^\\s]+"));
    QStringList words;
    for (QRegularExpressionMatchIterator it = unit.globalMatch(text); it.hasNext();)
        words << it.next().captured();
    return words;
}

void Add(std::vector<DiffPiece>& pieces, DiffPiece::Kind kind, const QString& text)
{
    if (!pieces.empty() && pieces.back().kind == kind)
        pieces.back().text += text;
    else
        pieces.push_back({kind, text});
}

} // namespace

std::vector<DiffPiece> WordDiff(const QString& before, const QString& after)
{
    const QStringList a = Words(before);
    const QStringList b = Words(after);
    // The shared start and end need no search.
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const int n = int(a.size() - head - tail);
    const int m = int(b.size() - head - tail);
    const auto A = [&](int i) -> const QString& { return a[head + i]; };
    const auto B = [&](int j) -> const QString& { return b[head + j]; };

    // Myers: for each number of edits d, the furthest point on each diagonal k; what stood on
    // diagonals -d..d before round d is kept to walk the path back. Past kMostEdits (texts
    // unlike each other) the change is told as all removed and all added.
    constexpr int kMostEdits = 4000;
    const int most = std::min(n + m, kMostEdits);
    std::vector<std::vector<int>> trace;
    std::vector<int> v(size_t(2 * most + 3), 0);
    const int offset = most + 1;
    const auto V = [&](int k) -> int& { return v[size_t(offset + k)]; };
    bool done = n == 0 && m == 0;
    for (int d = 0; d <= most && !done; ++d) {
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && V(k - 1) < V(k + 1))) ? V(k + 1) : V(k - 1) + 1;
            int y = x - k;
            while (x < n && y < m && A(x) == B(y)) {
                ++x;
                ++y;
            }
            V(k) = x;
            if (x >= n && y >= m) {
                done = true;
                break;
            }
        }
    }
    struct Step
    {
        DiffPiece::Kind kind;
        int at;
    };
    std::vector<Step> steps;
    if (!done) {
        // Last to first, as the walk back gives them: the additions, then the removals.
        for (int j = m - 1; j >= 0; --j)
            steps.push_back({DiffPiece::Kind::Added, j});
        for (int i = n - 1; i >= 0; --i)
            steps.push_back({DiffPiece::Kind::Removed, i});
    } else {
        // Back along the path: each step a removal or an addition, after the run that matched.
        int x = n, y = m;
        for (int d = int(trace.size()) - 1; d > 0; --d) {
            const std::vector<int>& w = trace[size_t(d)];
            const auto W = [&](int k) { return w[size_t(k + d)]; };
            const int k = x - y;
            const int previous = (k == -d || (k != d && W(k - 1) < W(k + 1))) ? k + 1 : k - 1;
            const int px = W(previous);
            const int py = px - previous;
            while (x > px && y > py) {
                steps.push_back({DiffPiece::Kind::Same, --x});
                --y;
            }
            if (x == px)
                steps.push_back({DiffPiece::Kind::Added, --y});
            else
                steps.push_back({DiffPiece::Kind::Removed, --x});
        }
        while (x > 0 && y > 0) {
            steps.push_back({DiffPiece::Kind::Same, --x});
            --y;
        }
    }
    std::reverse(steps.begin(), steps.end());

    std::vector<DiffPiece> pieces;
    for (qsizetype i = 0; i < head; ++i)
        Add(pieces, DiffPiece::Kind::Same, a[i]);
    // Within a change, what went before what came.
    std::vector<DiffPiece> removed, added;
    const auto flush = [&] {
        for (const DiffPiece& p : removed)
            Add(pieces, p.kind, p.text);
        for (const DiffPiece& p : added)
            Add(pieces, p.kind, p.text);
        removed.clear();
        added.clear();
    };
    for (const Step& s : steps) {
        if (s.kind == DiffPiece::Kind::Same) {
            flush();
            Add(pieces, s.kind, A(s.at));
        } else if (s.kind == DiffPiece::Kind::Removed) {
            Add(removed, s.kind, A(s.at));
        } else {
            Add(added, s.kind, B(s.at));
        }
    }
    flush();
    for (qsizetype i = a.size() - tail; i < a.size(); ++i)
        Add(pieces, DiffPiece::Kind::Same, a[i]);
    return pieces;
}

} // namespace quillmar::content
