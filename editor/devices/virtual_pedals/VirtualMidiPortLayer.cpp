/*
 * Keeps a list of in-memory MIDI port pairs, each of them bare or driven by one virtual pedal, and
 * offers them by index and name as the system's ports would be. Pedals are added from a model name
 * and firmware, or from a comma-separated text; both routes give the pair a free numbered name
 * before the pedal is built on it. Apart from construction and destruction, access to the list
 * goes through one lock, as ports may be listed from other threads. The entries own the pedals, so
 * the raw pedal pointers handed out last only until the pair is removed or the layer is destroyed.
 */
#include "editor/devices/virtual_pedals/VirtualMidiPortLayer.h"

#include <algorithm>

namespace dori
{

VirtualMidiPortLayer::VirtualMidiPortLayer() = default;

VirtualMidiPortLayer::~VirtualMidiPortLayer()
{
    // Unplug first, so that ports still open in the program go silent before the pedals go.
    for (auto& e : entries)
        e.ports->disconnect();

    entries.clear();
}

juce::StringArray VirtualMidiPortLayer::getInputNames()
{
    juce::StringArray names;
    const juce::ScopedLock sl (lock);

    for (auto& e : entries)
        names.add (e.ports->getName());

    return names;
}

juce::StringArray VirtualMidiPortLayer::getOutputNames()
{
    // A pair appears in both lists under one name and one index, which is why openInput and
    // openOutput can share getPortPair.
    return getInputNames();
}

std::unique_ptr<MidiInputPort> VirtualMidiPortLayer::openInput (int index, MidiInputPort::Callback* callback)
{
    // The shared pointer keeps the pair alive through the call, even if another thread removes its
    // entry once the lock is released. An index taken from an older name list may by then mean
    // another pair, or none.
    if (auto ports = getPortPair (index))
        return ports->openInput (callback);

    return {};
}

std::unique_ptr<MidiOutputPort> VirtualMidiPortLayer::openOutput (int index)
{
    if (auto ports = getPortPair (index))
        return ports->openOutput();

    return {};
}

//==============================================================================
std::shared_ptr<VirtualMidiPortPair> VirtualMidiPortLayer::addPortPair (const juce::String& name)
{
    // Trimming serves only this test; the name is stored as given, outer spaces included.
    if (name.trim().isEmpty())
        return {};

    const juce::ScopedLock sl (lock);

    // Names differ in more than letter case: ports are paired by name ignoring it.
    for (auto& e : entries)
        if (e.ports->getName().equalsIgnoreCase (name))
            return {};

    auto ports = std::make_shared<VirtualMidiPortPair> (name);
    // The pair starts without a pedal; addPedal or addZxNPedal fills one of the two null slots
    // afterwards.
    entries.push_back ({ ports, nullptr, nullptr });
    return ports;
}

std::shared_ptr<VirtualMidiPortPair> VirtualMidiPortLayer::addNumberedPortPair (const juce::String& modelName)
{
    const auto prefix = "dori " + modelName + " ";
    int number = 1;

    std::shared_ptr<VirtualMidiPortPair> ports;

    // The prefix is never blank, so addPortPair can refuse only a name already in use, and the
    // loop ends at the lowest free number. With "dori X 1" and "dori X 3" present, the next pair
    // becomes "dori X 2".
    while ((ports = addPortPair (prefix + juce::String (number))) == nullptr)
        ++number;

    return ports;
}

VirtualPedal* VirtualMidiPortLayer::addPedal (const juce::String& modelName, const juce::String& firmware)
{
    const auto* model = VirtualPedal::findModel (modelName);

    // The family's own pedal stands in for an n/FOUR model (addZxNPedal).
    if (model == nullptr || VirtualZxNPedal::findModel (modelName) != nullptr)
        return nullptr;

    // Held until the pedal is in place, so that no other thread can append or remove an entry and
    // make entries.back() a different one. addPortPair takes the same lock again on this thread,
    // which works because a JUCE CriticalSection is re-entrant.
    const juce::ScopedLock sl (lock);
    auto ports = addNumberedPortPair (model->name);

    auto& entry = entries.back();
    jassert (entry.ports == ports);

    entry.pedal = std::make_unique<VirtualPedal> (ports, *model, firmware);
    return entry.pedal.get();
}

VirtualZxNPedal* VirtualMidiPortLayer::addZxNPedal (const juce::String& modelName, const juce::String& firmware)
{
    const auto* model = VirtualZxNPedal::findModel (modelName);
    return model != nullptr ? addZxNPedal (VirtualZxNPedal::makeConfig (*model, firmware)) : nullptr;
}

VirtualZxNPedal* VirtualMidiPortLayer::addZxNPedal (const VirtualZxNPedal::Config& config)
{
    const auto* model = VirtualZxNPedal::findModel (config.modelName);

    if (model == nullptr)
        return nullptr;

    // As in addPedal, the lock must span both the new pair and the use of entries.back().
    const juce::ScopedLock sl (lock);
    auto ports = addNumberedPortPair (model->name);

    auto& entry = entries.back();
    jassert (entry.ports == ports);

    entry.zxnPedal = std::make_unique<VirtualZxNPedal> (ports, config);
    return entry.zxnPedal.get();
}

juce::StringArray VirtualMidiPortLayer::addPedalsFromText (const juce::String& text, juce::StringArray& problems)
{
    juce::StringArray added;

    // A bad item adds one line to problems and is skipped, while the others still get their
    // pedals. Blank items, as in "a:1.30,,b:1.30", are passed over without a message.
    for (auto& item : juce::StringArray::fromTokens (text, ",", {}))
    {
        const auto entry = item.trim();

        if (entry.isEmpty())
            continue;

        const auto prefix = "Virtual pedal \"" + entry + "\" skipped: ";
        const auto parts = juce::StringArray::fromTokens (entry, ":", {});

        // "X" splits into one part and "X:1.30:2" into three, so both are refused here.
        if (parts.size() != 2 || parts[0].trim().isEmpty())
        {
            problems.add (prefix + "expected model:firmware");
            continue;
        }

        const auto modelName = parts[0].trim();
        const auto firmware = parts[1].trim();
        const bool isZxN = VirtualZxNPedal::findModel (modelName) != nullptr;

        if (! isZxN && VirtualPedal::findModel (modelName) == nullptr)
        {
            problems.add (prefix + "unknown model \"" + modelName +
                          "\" (known: " + VirtualPedal::getModelNames().joinIntoString (", ") + ")");
            continue;
        }

        bool isPrintableAscii = true;

        for (auto c : firmware)
            isPrintableAscii = isPrintableAscii && c >= 0x20 && c <= 0x7E;

        // The text is already trimmed, so "1.30" passes and "1.3" fails with three characters.
        // Only this text route makes the check; addPedal passes its firmware on as it comes.
        if (firmware.length() != 4 || ! isPrintableAscii)
        {
            problems.add (prefix + "the firmware must be four characters, e.g. 1.30");
            continue;
        }

        // The branch must follow isZxN, because addPedal returns null for a model that
        // VirtualZxNPedal knows and the result is dereferenced at once.
        if (isZxN)
            added.add (addZxNPedal (modelName, firmware)->getPortName());
        else
            added.add (addPedal (modelName, firmware)->getPortName());
    }

    return added;
}

bool VirtualMidiPortLayer::removePortPair (const juce::String& name)
{
    // Declared outside the locked block so that the entry moved into it outlives the lock, and
    // erasing the emptied slot destroys no pedal.
    Entry removed;

    {
        const juce::ScopedLock sl (lock);
        // Names must match exactly here and in the getters, letter case included, although
        // addPortPair treats names differing only in case as equal.
        auto it =
            std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.ports->getName() == name; });

        if (it == entries.end())
            return false;

        removed = std::move (*it);
        entries.erase (it);
    }

    // Outside the lock: the pedal's thread may be in a callback that lists the ports.
    removed.ports->disconnect();
    // Pointers from getPedal, getZxNPedal and the list getters dangle from here on, whereas the
    // port pair itself lives as long as someone shares it.
    removed.pedal.reset();
    removed.zxnPedal.reset();
    return true;
}

VirtualPedal* VirtualMidiPortLayer::getPedal (const juce::String& portName) const
{
    const juce::ScopedLock sl (lock);

    // Null can mean that no port has this name, or that its pair is bare or holds a
    // VirtualZxNPedal.
    for (auto& e : entries)
        if (e.ports->getName() == portName)
            return e.pedal.get();

    return nullptr;
}

std::vector<VirtualPedal*> VirtualMidiPortLayer::getPedals() const
{
    // The list is a snapshot in the order of adding, and does not keep the pedals alive.
    std::vector<VirtualPedal*> pedals;
    const juce::ScopedLock sl (lock);

    for (auto& e : entries)
        if (e.pedal != nullptr)
            pedals.push_back (e.pedal.get());

    return pedals;
}

VirtualZxNPedal* VirtualMidiPortLayer::getZxNPedal (const juce::String& portName) const
{
    const juce::ScopedLock sl (lock);

    for (auto& e : entries)
        if (e.ports->getName() == portName)
            return e.zxnPedal.get();

    return nullptr;
}

std::vector<VirtualZxNPedal*> VirtualMidiPortLayer::getZxNPedals() const
{
    std::vector<VirtualZxNPedal*> pedals;
    const juce::ScopedLock sl (lock);

    for (auto& e : entries)
        if (e.zxnPedal != nullptr)
            pedals.push_back (e.zxnPedal.get());

    return pedals;
}

std::shared_ptr<VirtualMidiPortPair> VirtualMidiPortLayer::getPortPair (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);

    for (auto& e : entries)
        if (e.ports->getName() == name)
            return e.ports;

    return {};
}

std::shared_ptr<VirtualMidiPortPair> VirtualMidiPortLayer::getPortPair (int index) const
{
    const juce::ScopedLock sl (lock);
    // Negative and too large indexes give null, which the open methods turn into an empty port.
    return juce::isPositiveAndBelow (index, (int)entries.size()) ? entries[(size_t)index].ports : nullptr;
}

//==============================================================================
void VirtualMidiPortLayer::install()
{
    // Registers only the maker; pedals come into being when it is called. It returns a layer even
    // if every item was refused, leaving the reasons in problems.
    MidiPortLayer::setVirtualLayerMaker (
        [] (const juce::String& pedals, juce::StringArray& problems) -> std::unique_ptr<MidiPortLayer>
        {
            auto layer = std::make_unique<VirtualMidiPortLayer>();
            layer->addPedalsFromText (pedals, problems);
            return layer;
        });
}

} // namespace dori
