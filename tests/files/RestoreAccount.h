#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace test
{

/** What the message a restore ends with says each cell of the pedal holds, read from its sentences, so that a test can
    hold it against the pedal's own memory. The backup's records are written in order from cell 0 on; the cells past
    them are never written.

    The sentences it reads: "... successfully restored.", "N of T cells were written; the other M keep their former
    patches.", "Cell X may hold its record or its former patch", "Cells X, Y show what the pedal holds now", "... did
    not take cell X ... That cell and the ones after it keep their patches.", "... store of cell X. The cells after it
    keep their patches." and "The other cells after X keep their patches." Two sentences that claim different things
    of a cell, or a count that does not add up, are contradictions.
*/
class RestoreAccount
{
public:
    enum class Claim
    {
        nothing, ///< the account says nothing of the cell
        record,  ///< it holds its record of the backup
        former,  ///< it holds what it held before the restore
        either,  ///< it may hold either
        shown    ///< the guitarist is told to check it: the program shows what it holds
    };

    RestoreAccount (const juce::String& text, int cellCount, int recordCount,
                    const std::function<juce::String (int)>& numberText)
        : claims ((size_t)cellCount, Claim::nothing)
    {
        const auto all = text.toStdString();
        const auto cellOf = [&] (const std::string& number)
        {
            for (int cell = 0; cell < cellCount; ++cell)
                if (numberText (cell).toStdString() == number)
                    return cell;

            contradictions.add ("no cell is numbered " + juce::String (number));
            return -1;
        };

        std::smatch found;

        // Cells named to be checked may have been written before, or may hold another cell's record: whatever else
        // is said of them, the guitarist looks at them.
        if (std::regex_search (all, found, std::regex (R"(Cells (.+?) show what the pedal holds now)")))
            for (const auto& number : juce::StringArray::fromTokens (juce::String (found[1].str()), ", ", {}))
                if (number.isNotEmpty())
                    if (const auto cell = cellOf (number.toStdString()); cell >= 0)
                        claims[(size_t)cell] = Claim::shown;

        if (text.contains ("is successfully restored."))
        {
            for (int cell = 0; cell < cellCount; ++cell)
                claim (cell, cell < recordCount ? Claim::record : Claim::former, "restored");
        }

        const std::regex written (R"((\d+) of (\d+) cells? (?:was|were) written; the other (\d+) (?:keeps its|keep )"
                                  R"(their) former patch(?:es)?\.)");

        if (std::regex_search (all, found, written))
        {
            const auto count = std::stoi (found[1].str());
            const auto total = std::stoi (found[2].str());
            const auto others = std::stoi (found[3].str());

            if (total != cellCount)
                contradictions.add ("the account counts " + juce::String (total) + " cells");

            const std::regex doubt (R"(Cell (\S+) may hold its record or its former patch)");

            for (std::sregex_iterator it (all.begin(), all.end(), doubt), end; it != end; ++it)
                if (const auto cell = cellOf ((*it)[1].str()); cell >= 0)
                    claim (cell, Claim::either, "in doubt");

            for (int cell = 0; cell < count && cell < cellCount; ++cell)
                claim (cell, cell < recordCount ? Claim::record : Claim::nothing, "written");

            int keep = 0;

            for (int cell = 0; cell < cellCount; ++cell)
            {
                if (claims[(size_t)cell] == Claim::nothing)
                {
                    claim (cell, Claim::former, "the others");
                    ++keep;
                }
            }

            if (keep != others)
                contradictions.add ("\"the other " + juce::String (others) + "\" are " + juce::String (keep) +
                                    " cells neither written, nor in doubt, nor to be checked");
        }
        else if (! text.contains ("is successfully restored."))
        {
            contradictions.add ("the account counts no cells");
        }

        // The stopping sentences claim cells of their own; where they meet the count, they must agree with it.
        const auto keepFrom = [&] (const std::regex& sentence, int after, const char* name)
        {
            if (std::regex_search (all, found, sentence))
                if (const auto from = cellOf (found[1].str()); from >= 0)
                    for (int cell = from + after; cell < cellCount; ++cell)
                        claim (cell, Claim::former, name);
        };

        keepFrom (std::regex (R"(did not take cell (\S+) .*That cell and the ones after it keep their patches\.)"), 0,
                  "did not take");
        keepFrom (std::regex (R"(store of cell (\S+)\. The cells after it keep their patches\.)"), 1,
                  "after the unanswered store");
        keepFrom (std::regex (R"(The other cells after (\S+) keep their patches\.)"), 1, "the other cells after");
    }

    Claim of (int cell) const
    {
        return juce::isPositiveAndBelow (cell, (int)claims.size()) ? claims[(size_t)cell] : Claim::nothing;
    }

    const juce::StringArray& getContradictions() const { return contradictions; }

    static const char* nameOf (Claim claim)
    {
        switch (claim)
        {
            case Claim::record:
                return "its record";
            case Claim::former:
                return "its former patch";
            case Claim::either:
                return "its record or its former patch";
            case Claim::shown:
                return "check it";
            case Claim::nothing:
                break;
        }

        return "nothing";
    }

private:
    void claim (int cell, Claim what, const char* sentence)
    {
        auto& held = claims[(size_t)cell];

        if (held == Claim::shown)
            return;

        if (held == Claim::nothing || held == what)
            held = what;
        else
            contradictions.add ("cell " + juce::String (cell) + ": " + nameOf (held) + " and " + nameOf (what) + " (" +
                                sentence + ")");
    }

    std::vector<Claim> claims;
    juce::StringArray contradictions;
};

} // namespace test
