#pragma once

#include <juce_analytics/juce_analytics.h>
#include <juce_events/juce_events.h>

#include <deque>

namespace cmn
{

/** An optional event log. Once opened on a file it records named events with their parameters; a
    background thread appends them to that file in batches, after a header block that describes the
    program and the machine. Until something opens it, recording is dropped at the caller and nothing is
    made: no file, no thread.

    Events travel through the framework's analytics object, which owns the log's destination.
*/
class AppLog : public juce::DeletedAtShutdown
{
public:
    /** Writes the events it is handed to the log file, on its own thread. */
    class FileAnalyticsDestination : public juce::ThreadedAnalyticsDestination
    {
    public:
        FileAnalyticsDestination (const juce::File& file, const juce::String& applicationVersion);
        ~FileAnalyticsDestination() override;

        int getMaximumBatchSize() override;
        bool logBatchedEvents (const juce::Array<AnalyticsEvent>& events) override;
        void stopLoggingEvents() override;

        /** Stops the thread, which writes every event still queued, then starts it again. */
        void flush();

    private:
        void saveUnloggedEvents (const std::deque<AnalyticsEvent>& eventsToSave) override;
        void restoreUnloggedEvents (std::deque<AnalyticsEvent>&) override;

        void beginBatch (juce::MemoryOutputStream& buffer);
        void appendEvent (juce::MemoryOutputStream& buffer, const AnalyticsEvent& event) const;
        void appendToFile (const juce::MemoryOutputStream& buffer) const;

        juce::uint32 startTime;
        bool writeHeader = true;
        juce::File logFile;
        int initialPeriod = 1000;
        // Taken on the opening thread, so that the log thread never has to reach the application object.
        juce::String versionText;
        // How many events at the front of the framework's queue a flush has already written.
        size_t eventsWrittenAhead = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (FileAnalyticsDestination)
        JUCE_DECLARE_NON_COPYABLE (FileAnalyticsDestination)
    };

    ~AppLog() override;

    /** Opens the log on a file, deleting an old file of that name; a relative path lies in the working
        directory. A log that is already open stays on its file. Answers true, except for an empty path,
        which opens nothing.
    */
    static bool open (const juce::String& path);
    static bool isOpen();
    static void logEvent (const juce::String& name, const juce::StringPairArray& parameters, int type = 0);
    static void setUserProperties (const juce::StringPairArray& properties);
    static void close();

    /** The log's bytes, GZIP-compressed and written as hexadecimal in lines of 60 characters, for pasting
        into a report. False when the log is closed or still empty.
    */
    static bool getLogText (juce::String& text);

    /** Turns the text of getLogText back into the log's text; a text that is not such leaves logText
        unchanged and answers why.
    */
    static juce::Result decodeLogText (const juce::String& encoded, juce::String& logText);

private:
    AppLog() = default;

    juce::File logFile;
    juce::WeakReference<FileAnalyticsDestination> logDestination;

    JUCE_DECLARE_NON_COPYABLE (AppLog)
};

} // namespace cmn
