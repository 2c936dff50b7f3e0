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
    patches.", "Cell X may hold its record or its former patch", "The pedal went to cell X while the record of cell Y
    was on its way: cell X may hold that record or what it held before.", "Cells X, Y show what the pedal holds now",
    "... did not take cell X ... That cell and the ones after it keep their patches.", "... store of cell X. The cells
    after it keep their patches." and "The other cells after X keep their patches." Two sentences that claim different
    things of a cell, a count that does not add up, or a count whose noun or verb does not agree with its number
    ("1 of 100 cell was written") are contradictions.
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
        crossed, ///< it may hold another cell's record (crossedFrom) or what it held before (heldBefore)
        shown    ///< the guitarist is told to check it: the program shows what it holds
    };

    RestoreAccount (const juce::String& text, int cellCount, int recordCount,
                    const std::function<juce::String (int)>& numberText)
        : claims ((size_t)cellCount, Claim::nothing)
        , fromCells ((size_t)cellCount, -1)
        , before ((size_t)cellCount, Claim::nothing)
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

        const std::regex written (R"((\d+) of (\d+) (cells?) (was|were) written; the other (\d+) (?:keeps its|keep )"
                                  R"(their) former patch(?:es)?\.)");

        if (std::regex_search (all, found, written))
        {
            const auto count = std::stoi (found[1].str());
            const auto total = std::stoi (found[2].str());
            const auto others = std::stoi (found[5].str());

            if (total != cellCount)
                contradictions.add ("the account counts " + juce::String (total) + " cells");

            if ((found[3].str() == "cell") != (total == 1) || (found[4].str() == "was") != (count == 1))
                contradictions.add ("the count's words do not agree with its numbers: \"" +
                                    juce::String (found[0].str()) + "\"");

            // A cell the pedal went to while another cell's record was on its way may hold that record; else it holds
            // what the count says of it.
            const std::regex wentTo (R"(The pedal went to cell (\S+) while the record of cell (\S+) was on its way: )"
                                     R"(cell (\S+) may hold that record or what it held before\.)");

            for (std::sregex_iterator it (all.begin(), all.end(), wentTo), end; it != end; ++it)
            {
                const auto cell = cellOf ((*it)[1].str());
                const auto from = cellOf ((*it)[2].str());

                if (cellOf ((*it)[3].str()) != cell)
                    contradictions.add ("the sentence of cell " + juce::String ((*it)[1].str()) + " names another");

                if (cell >= 0 && from >= 0)
                {
                    claim (cell, Claim::crossed, "went to");
                    fromCells[(size_t)cell] = from;
                    before[(size_t)cell] = cell < count && cell < recordCount ? Claim::record : Claim::former;
                }
            }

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

    /** For a crossed cell: the cell whose record it may hold (else -1). */
    int crossedFrom (int cell) const
    {
        return juce::isPositiveAndBelow (cell, (int)fromCells.size()) ? fromCells[(size_t)cell] : -1;
    }

    /** For a crossed cell: what it holds if the record did not reach it, its own record or its former patch. */
    Claim heldBefore (int cell) const
    {
        return juce::isPositiveAndBelow (cell, (int)before.size()) ? before[(size_t)cell] : Claim::nothing;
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
            case Claim::crossed:
                return "another cell's record or what it held before";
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

        // A cell to be checked, or one another cell's record may have reached, may have been written before: the
        // count names it among the written ones all the same.
        if (held == Claim::shown || (held == Claim::crossed && what == Claim::record))
            return;

        if (held == Claim::nothing || held == what)
            held = what;
        else
            contradictions.add ("cell " + juce::String (cell) + ": " + nameOf (held) + " and " + nameOf (what) + " (" +
                                sentence + ")");
    }

    std::vector<Claim> claims;
    std::vector<int> fromCells;
    std::vector<Claim> before;
    juce::StringArray contradictions;
};

} // namespace test
