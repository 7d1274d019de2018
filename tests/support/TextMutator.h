#pragma once

// Damages a sound file the way damaged and crafted files differ from sound ones: flipped and random
// bytes, cuts, inserted noise, repeated pieces, a truncation, deep nesting, changed line ends and
// tokens that readers find hard (huge numbers, empty texts, nulls, quotes, separators). Seeded, so a
// run can be repeated input by input.

#include <QByteArray>
#include <cstdint>
#include <iterator>
#include <random>

// Changes a text a few times in the ways damaged and crafted files differ from sound ones.
class TMutator
{
public:
    explicit TMutator(unsigned ASeed) : m_oRnd(ASeed) {}

    QByteArray Mutate(const QByteArray& ASource)
    {
        QByteArray a = ASource;
        const int nSteps = 1 + Below(4);
        for (int i = 0; i < nSteps; ++i)
            Step(a);
        return a;
    }

private:
    int Below(qsizetype n) { return n <= 0 ? 0 : int(m_oRnd() % uint32_t(n)); }
    qsizetype Pos(const QByteArray& a) { return Below(a.size() + 1); }

    void Step(QByteArray& a)
    {
        static const char* const aTokens[] = {
            "-1", "4294967296", "9223372036854775808", "1e999", "-0.5", "\"\"", "null", "[]", "{}", "true",
            "\"\\u0000\"", "\\", "\"", ";", "\r\n",
            // a lone surrogate as JSON and workbook escapes, and byte-order marks inside a text
            "\\ud800", "_xDC00_", "\xEF\xBB\xBF", "\\ufeff"};
        switch (Below(10)) {
        case 0:
            if (!a.isEmpty())
                a[Below(a.size())] = char(a[Below(a.size())] ^ char(1 << Below(8)));
            break;
        case 1:
            if (!a.isEmpty())
                a[Below(a.size())] = char(m_oRnd());
            break;
        case 2: {
            const qsizetype p = Pos(a);
            a.remove(p, 1 + Below(64));
            break;
        }
        case 3: {
            QByteArray b(1 + Below(16), '\0');
            for (char& c : b)
                c = char(m_oRnd());
            a.insert(Pos(a), b);
            break;
        }
        case 4: {
            const qsizetype p = Pos(a);
            a.insert(Pos(a), a.mid(p, 1 + Below(256)));
            break;
        }
        case 5:
            a.truncate(Pos(a));
            break;
        case 6: {
            const int n = 500 + Below(20000);
            QByteArray b;
            for (int i = 0; i < n; ++i)
                b += Below(2) ? "[" : "{\"a\":";
            a.insert(Pos(a), b);
            break;
        }
        case 7:
            a.replace("\r\n", "\n");
            break;
        case 8:
            a.insert(Pos(a), aTokens[Below(std::size(aTokens))]);
            break;
        default: {
            const qsizetype p = Pos(a);
            a.replace(p, qMin<qsizetype>(Below(8), a.size() - p), aTokens[Below(std::size(aTokens))]);
            break;
        }
        }
    }

    std::mt19937 m_oRnd;
};
