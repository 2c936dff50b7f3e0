#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace test
{

/** A request made the way the forum client makes its own: parameters added one by one, sent as a POST body
    (or in the address), redirects followed; the whole reply is kept.
*/
struct WebFetch
{
    using Params = std::vector<std::pair<juce::String, juce::String>>;

    // Replies on this machine come within milliseconds; the shared build machine can be many times slower.
    static constexpr int replyTimeoutMs = 10000;

    struct Answer
    {
        int status = 0;
        juce::StringPairArray headers;
        juce::MemoryBlock body;

        juce::var json() const { return juce::JSON::parse (body.toString()); }
        juce::String text() const { return body.toString(); }
    };

    static Answer fetch (const juce::String& address, const Params& params = {}, bool post = true)
    {
        juce::URL url (address);

        for (const auto& [name, value] : params)
            url = url.withParameter (name, value);

        Answer answer;
        const auto handling = post ? juce::URL::ParameterHandling::inPostData : juce::URL::ParameterHandling::inAddress;
        auto stream = url.createInputStream (juce::URL::InputStreamOptions (handling)
                                                 .withConnectionTimeoutMs (replyTimeoutMs)
                                                 .withResponseHeaders (&answer.headers)
                                                 .withStatusCode (&answer.status)
                                                 .withNumRedirectsToFollow (10));

        if (stream != nullptr)
            stream->readIntoMemoryBlock (answer.body);

        return answer;
    }
};

} // namespace test
