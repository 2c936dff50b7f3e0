#pragma once

#include "editor/devices/core/PortProbeThread.h"
#include "editor/document/KivDeviceManager.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace dori
{

/** The device manager of the MIDI ports (real and virtual): it finds pedals among the ports, identifies
    each one, keeps the list of usable pedals, makes the device object of the right model and opens it,
    makes the opened device current, and reacts when the connection to it is lost.

    Once started it scans every 1000 ms while the application is idle. Only a changed port list is probed, on a
    thread of its own (PortProbeThread), since a probe waits up to 2000 ms on a port pair that does not answer: such
    a scan ends, its found list told to the listeners, once every pair has been asked. A pedal
    the program cannot use is never shown in a box: the reasons go to the scan log (getDiagnosticText),
    and the shell's command 10043 shows it.

    Everything here runs on the message thread; the lists and the scan log have no lock. An opening's waits on its
    pedal run on a worker (KivHrdwDevice::connectDevice) while the message thread goes on behind its window.
*/
class KivHrdwDevice;

class KivHrdwDeviceManager
    : public juce::Timer
    , public KivDeviceManager
{
public:
    /** One port pair of the last scan, or one pedal that passed the probe. */
    struct DeviceEntry
    {
        int inputIndex = -1;          ///< in the port layer's list of inputs
        int outputIndex = -1;         ///< in the port layer's list of outputs
        int deviceId = 0;             ///< from the identity reply; 0 for a port pair
        int subType = 0;              ///< from the identity reply; 0 for a port pair
        juce::String name;            ///< a pair: the input's name; a pedal: the model's display name, made unique
        juce::String firmwareVersion; ///< a pedal: the four characters it reported; empty for a pair

        /** Every field equal, the names with letter case. */
        bool operator== (const DeviceEntry& other) const;
        bool operator!= (const DeviceEntry& other) const { return ! operator== (other); }
    };

    /** Makes a model object (unopened, shared) of one family from the identity's device id and sub-type;
        empty for an identity the family lacks.
    */
    using ModelMaker =
        std::function<std::shared_ptr<KivDevice> (KivDeviceManager*, int deviceId, int subType, const juce::String&)>;

    /** The families live in libraries above this one, which install their makers in the program's one
        installation call (DoriModelFactory::install, ZxNModelFactory::install). Opening a pedal of a family
        whose maker was never installed throws, naming the maker.
    */
    static void setClassicFamilyMaker (ModelMaker maker);
    static void setFourFamilyMaker (ModelMaker maker);

    static constexpr int scanIntervalMs = 1000;

    /** The shell's command that shows the scan log; posted after a scan whose probes failed. */
    static constexpr int showScanLogCommand = 10043;

    /** Not scanning until startScanning. Always owned by a shared pointer. */
    KivHrdwDeviceManager();

    /** Stops the scan timer, then the base closes a current device. */
    ~KivHrdwDeviceManager() override;

    //==============================================================================
    /** A scan of the ports, when the application is idle, no page slides and no scan runs. */
    void timerCallback() override;

    /** Closes an open device, forgets the port list and scans now (unless a scan runs, which the next tick then
        follows with a full one); true when at least one port pair exists, whether or not its probe succeeds.
    */
    bool refreshDeviceList() override;

    /** Makes the model object of the found pedal with this index and opens it; it becomes current when its
        cells have been read (handleDeviceOpened). An index outside the list, or the pedal that is open on
        the same ports, does nothing. A failure is shown as an error message; the current device stays.
        The steps before the reading wait on the pedal on a worker, behind the reading's window once they take
        over connectWindowAfterMs, whose cancel fails the opening; an open asked for meanwhile does nothing.
    */
    void openDevice (int index) override;

    void handleDeviceOpened (const std::shared_ptr<KivDevice>& device, const juce::Result& result) override;

    /** The names of the found pedals, in the order of openDevice's indices. */
    juce::StringArray getDeviceNames() override;

    /** The firmware version the first found pedal of this name (letter case counts) reported; a shared empty
        text when there is none.
    */
    const juce::String& getDeviceFirmwareVersion (const juce::String& deviceName) override;

    /** Marks the manager started and starts the scan timer when it does not run. */
    void startScanning() override;
    void stopScanning() override;

    /** The scan log: why the pedals of the last scan that probed could not be used, one reason a line, in
        the order of the ports; empty when every probe succeeded.
    */
    juce::String getDiagnosticText() override;

    /** The current device reported a lost connection: it is closed, the user is told, and the next scan
        probes every port again.
    */
    void handleConnectionLost() override;

    void scanHook() override {}

    //==============================================================================
    /** The model object for an identity reply's device id and sub-type (the sub-type counts only for the
        n/FOUR id 0x6E), unopened and owned by a shared pointer; empty for a model the program does not make.
    */
    std::shared_ptr<KivDevice> createDevice (int deviceId, int subType, const juce::String& name);

    /** The n/FOUR model of this identity sub-type from the family's installed maker, for the family's own
        library, which lies below its models (a temporary pedal that converts a patch); empty for a sub-type
        without a model, or when the maker installed is empty.
    */
    static std::shared_ptr<KivDevice> createFourFamilyDevice (KivDeviceManager* manager, int subType,
                                                              const juce::String& name);

    /** Appends to pairs, for each output in list order whose name contains "dori" in any letter case, one
        entry per input in list order whose name equals the output's name ignoring letter case.
    */
    static void pairPorts (const juce::StringArray& inputNames, const juce::StringArray& outputNames,
                           std::vector<DeviceEntry>& pairs);

    /** A scan of the ports now, unless one is under way (a listener of the finished scan that asks again);
        the application need not be idle, as the timer's scan waits for.
    */
    void scanPortsUnlessScanning();

    const std::vector<DeviceEntry>& getPortPairs() const { return portPairs; }
    const std::vector<DeviceEntry>& getFoundDevices() const { return foundDevices; }
    /** From the start of a scan until its end, the probes' included. */
    bool isScanning() const { return scanning; }

    /** How long the message thread waits for an opening's first steps before their window shows. */
    static constexpr int connectWindowAfterMs = 20;

private:
    void scanPorts();

    /** The port layer's pairs as they are now (pairPorts). */
    static std::vector<DeviceEntry> listPortPairs();

    /** The device's connectDevice on a worker, then its reading started; a cancel or a quit fails it. */
    juce::Result connect (KivHrdwDevice& device, const DeviceEntry& entry);

    /** The prober has heard from every pair: the found list, the scan log and the scan's end. */
    void finishScan (const std::vector<PortProbeThread::Outcome>& found);
    void endScan();

    /** Adds the pedal a probe found to the found list, or tells why it cannot be used. */
    juce::Result takeProbe (const PortProbeThread::Outcome& outcome);

    /** True when the open device's port pair is still among the pairs just found. */
    bool isOpenDeviceStillConnected (const std::vector<DeviceEntry>& previousPairs);

    std::vector<DeviceEntry> portPairs;
    std::vector<DeviceEntry> foundDevices;
    bool scanning = false;
    bool connecting = false;
    std::unique_ptr<PortProbeThread> prober;

    // Set when the port list was forgotten (a rescan, a lost connection): the next scan probes and rebuilds
    // the list of found pedals even when it finds no pair at all.
    bool portListForgotten = false;

    JUCE_DECLARE_NON_COPYABLE (KivHrdwDeviceManager)
};

} // namespace dori
