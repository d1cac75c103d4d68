/*
 * Turns a topology filter's description into the mixer's destinations, sources and controls. Each
 * output pin fed by a path becomes a destination, speakers first. From it, connections are walked
 * upstream through volume and mute nodes to a pin, a sum or a selector, and the inputs of a sum
 * (flattened through nested sums) or of a selector become its sources. Volume and mute nodes
 * become controls, and a mix's wave bridge source is followed by the software mixer's kept lines.
 * Before any of this, PrefetchedFilter fetches the probed channel values and ranges in one batch.
 * Failures write error_ and stop the build.
 */
#include "platform/mixer/MixerLayout.h"

#include "platform/mixer/LineNames.h"
#include "platform/mixer/NodeRequests.h"

#include <algorithm>
#include <cstring>

namespace krv5mixer {

namespace {

constexpr kswire::Guid NodeType(uint32_t data1, uint16_t data2)
{
    return {data1, data2, 0x11D0, {0x8A, 0x2B, 0x00, 0xA0, 0xC9, 0x25, 0x5A, 0xC1}};
}

const kswire::Guid kVolumeNode = NodeType(0x3A5ACC00, 0xC557);
const kswire::Guid kMuteNode = NodeType(0x02B223C0, 0xC557);
const kswire::Guid kSumNode = NodeType(0xDA441A60, 0xC556);
const kswire::Guid kMuxNode = NodeType(0x2CEAF780, 0xC556);

// Kept volumes have no dB range: every level is a step of its own.
constexpr uint32_t kKeptVolumeSteps = kLevelMaximum;

// Other covers every node type not listed; Walk treats it as the end of a path, and AddDestination
// then gives that destination no sources.
enum class NodeKind { Volume, Mute, Sum, Mux, Other };

// Where walking upstream from a point ended, and the control nodes passed on the
// way (in walking order, downstream first).
struct PathEnd {
    // True only when the path reached an existing filter pin; id is then that pin, otherwise the
    // junction node.
    bool atPin = false;
    uint32_t id = 0;  // filter pin or junction node
    std::vector<uint32_t> nodes;
};

struct SourcePlan {
    uint32_t pin = 0;
    std::vector<uint32_t> nodes;  // upstream first
    // The junction's input pin the path arrived on; for a selector, this is what SetMuxSource is
    // later given.
    uint32_t muxInput = 0;
};

struct KeptLine {
    const char* shortName;
    const char* name;
    uint32_t componentType;
};

// Lines the system's software mixer puts into the playback mix.
constexpr KeptLine kSynthLine = {"Synth", "SW Synth", kComponentSourceSynthesizer};
// Added only when the card runs with 3D sound.
constexpr KeptLine kThreeDLines[] = {
    {"3D Wave", "3D Wave", kComponentSourceWaveOut},
    {"3D Synth", "3D Synth", kComponentSourceSynthesizer},
};

// The answers the layout's probes ask for (each volume and mute node's two channels,
// each volume node's range), fetched in one batch before the layout is built, so that
// building costs one round trip to a filter far away; any other request goes on to
// the filter.
class PrefetchedFilter final : public IMixerFilter {
public:
    PrefetchedFilter(IMixerFilter& filter, const FilterDescription& description) : filter_(filter)
    {
        for (uint32_t node = 0; node < description.nodes.size(); ++node) {
            const kswire::Guid& type = description.nodes[node].type;
            // Channel 1 is asked even for nodes that may be mono. A refusal is cached too, so
            // ProbeChannels still sees channel 1 fail.
            if (type == kVolumeNode || type == kMuteNode) {
                const uint32_t property =
                    type == kVolumeNode ? kswire::KSPROPERTY_AUDIO_VOLUMELEVEL : kswire::KSPROPERTY_AUDIO_MUTE;
                Ask(ChannelValueRequest(property, node, 0), kChannelValueBytes);
                Ask(ChannelValueRequest(property, node, 1), kChannelValueBytes);
            }
            if (type == kVolumeNode) {
                Ask(VolumeRangeRequest(node), kVolumeRangeBytes);
            }
        }
        // The calls point into answers_' buffers, which stay in place because answers_ does not
        // change after this.
        std::vector<PropertyCall> calls;
        for (Answer& answer : answers_) {
            calls.push_back({answer.request.data(), static_cast<uint32_t>(answer.request.size()),
                             answer.bytes.data(), static_cast<uint32_t>(answer.bytes.size()), 0});
        }
        filter_.Properties(calls);
        // Results come back in request order, so index i belongs to answer i.
        for (size_t i = 0; i < calls.size(); ++i) {
            answers_[i].status = calls[i].status;
            answers_[i].produced = calls[i].valueSize;
        }
    }

    int32_t Property(const void* request, uint32_t requestSize, void* value, uint32_t* valueSize) override
    {
        for (const Answer& answer : answers_) {
            // A hit needs the same request bytes and the same buffer size. Any other request, or a
            // different size, goes to the real filter. A repeated request gets the same cached
            // answer.
            if (answer.request.size() == requestSize && answer.bytes.size() == *valueSize &&
                std::memcmp(answer.request.data(), request, requestSize) == 0) {
                // Copies no more than the caller's buffer holds, but reports the full count
                // produced.
                std::memcpy(value, answer.bytes.data(), std::min<size_t>(answer.produced, *valueSize));
                *valueSize = answer.produced;
                return answer.status;
            }
        }
        return filter_.Property(request, requestSize, value, valueSize);
    }
    bool Describe(FilterDescription* description, std::string* error) override
    {
        return filter_.Describe(description, error);
    }
    bool Listen(NodeChangeSink sink, std::string* error) override { return filter_.Listen(std::move(sink), error); }
    bool ReadThreeDSound(bool* on, std::string* error) override { return filter_.ReadThreeDSound(on, error); }

private:
    struct Answer {
        std::vector<uint8_t> request;
        std::vector<uint8_t> bytes;
        int32_t status = 0;
        uint32_t produced = 0;
    };

    template <class Request>
    void Ask(const Request& request, uint32_t answerBytes)
    {
        // The request is kept as its raw bytes, so a later request matches only if it is built
        // byte for byte the same.
        const auto* first = reinterpret_cast<const uint8_t*>(&request);
        answers_.push_back({std::vector<uint8_t>(first, first + sizeof request),
                            std::vector<uint8_t>(answerBytes, 0), 0, 0});
    }

    IMixerFilter& filter_;
    std::vector<Answer> answers_;
};

class LayoutBuilder {
public:
    // Holds references to the caller's objects, which must outlive the builder; the layout and
    // error are written in place.
    LayoutBuilder(const FilterDescription& description, IMixerFilter& filter, MixerLayout* layout,
                  std::string* error)
        : description_(description), filter_(filter), layout_(*layout), error_(*error)
    {
    }

    bool Build(bool threeDSound)
    {
        // Starts from an empty layout, so nothing from an earlier build remains.
        layout_ = {};
        // Two passes give speaker outputs the lowest destination indices. For example, a recording
        // output at pin 2 and a speaker output at pin 5 become destinations 1 and 0.
        for (const bool speakers : {true, false}) {
            for (uint32_t pin = 0; pin < description_.pins.size(); ++pin) {
                const FilterPin& info = description_.pins[pin];
                if (info.dataFlow == kDataFlowOut && IsSpeaker(info) == speakers &&
                    !AddDestination(pin, threeDSound)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    static bool IsSpeaker(const FilterPin& pin) { return pin.category == kSpeakerCategory; }

    NodeKind KindOf(uint32_t node) const
    {
        const kswire::Guid& type = description_.nodes[node].type;
        if (type == kVolumeNode) {
            return NodeKind::Volume;
        }
        if (type == kMuteNode) {
            return NodeKind::Mute;
        }
        if (type == kSumNode) {
            return NodeKind::Sum;
        }
        return type == kMuxNode ? NodeKind::Mux : NodeKind::Other;
    }

    std::vector<kswire::TopologyConnection> Into(uint32_t node, uint32_t pin, bool anyPin) const
    {
        std::vector<kswire::TopologyConnection> found;
        for (const kswire::TopologyConnection& c : description_.connections) {
            // With anyPin, the target pin is ignored; with kFilterNode as node, this finds what
            // feeds a filter output pin.
            if (c.toNode == node && (anyPin || c.toNodePin == pin)) {
                found.push_back(c);
            }
        }
        // Sorted by target pin so a junction's inputs come in its pin order; std::sort leaves the
        // order of equal pins unspecified.
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.toNodePin < b.toNodePin; });
        return found;
    }

    // Follows a connection upstream through volume and mute nodes. False for a path
    // that leads nowhere (a node without input, an unknown node, a loop).
    bool Walk(kswire::TopologyConnection c, PathEnd* end) const
    {
        // At most one step per node, plus one, so a loop runs out of steps and returns false.
        for (size_t steps = 0; steps <= description_.nodes.size(); ++steps) {
            if (c.fromNode == kswire::kFilterNode) {
                // Reaching the filter counts only for an existing pin.
                end->atPin = c.fromNodePin < description_.pins.size();
                end->id = c.fromNodePin;
                return end->atPin;
            }
            if (c.fromNode >= description_.nodes.size()) {
                return false;
            }
            const NodeKind kind = KindOf(c.fromNode);
            // Any node other than volume or mute ends the path as a junction, successfully; the
            // caller decides whether it is usable.
            if (kind != NodeKind::Volume && kind != NodeKind::Mute) {
                end->id = c.fromNode;
                return true;
            }
            end->nodes.push_back(c.fromNode);
            // Only the lowest-pin input of a volume or mute node is followed.
            const auto inputs = Into(c.fromNode, 0, true);
            if (inputs.empty()) {
                return false;
            }
            c = inputs.front();
        }
        return false;
    }

    void CollectSources(uint32_t junction, bool flattenSums, size_t depth, std::vector<SourcePlan>* plans) const
    {
        // Limits recursion depth to the node count, so sums feeding each other in a loop stop.
        if (depth > description_.nodes.size()) {
            return;
        }
        for (const kswire::TopologyConnection& input : Into(junction, 0, true)) {
            PathEnd end;
            // An input that leads nowhere is skipped, not treated as an error.
            if (!Walk(input, &end)) {
                continue;
            }
            if (end.atPin) {
                // Walk gathers nodes downstream first; plans keep them upstream first.
                std::reverse(end.nodes.begin(), end.nodes.end());
                plans->push_back({end.id, end.nodes, input.toNodePin});
            } else if (flattenSums && KindOf(end.id) == NodeKind::Sum) {
                CollectSources(end.id, true, depth + 1, plans);
            }
        }
    }

    bool AddDestination(uint32_t pin, bool threeDSound)
    {
        // Only the first connection into the output pin is followed.
        const auto into = Into(kswire::kFilterNode, pin, false);
        PathEnd end;
        if (into.empty() || !Walk(into.front(), &end)) {
            return true;  // an output nothing feeds is no line
        }
        const bool speakers = IsSpeaker(description_.pins[pin]);
        const auto destination = static_cast<uint32_t>(layout_.destinations.size());
        LineInfo line;
        line.destination = destination;
        // A destination's id is its index with a zero upper half, which LineById reads as a
        // destination.
        line.lineId = destination;
        line.flags = kLineFlagActive;
        line.componentType = speakers ? kComponentDestinationSpeakers : kComponentDestinationWaveIn;
        line.targetType = speakers ? kTargetWaveOut : kTargetWaveIn;
        line.shortName = speakers ? "Master" : "Recording";
        line.name = speakers ? "Master Volume" : "Recording Control";
        // Upstream first, so both the channel probe and the line's control order start from the
        // node nearest the source.
        std::reverse(end.nodes.begin(), end.nodes.end());
        if (!ProbeChannels(end.nodes, &line.channels)) {
            return false;
        }

        std::vector<SourcePlan> plans;
        const bool mux = !end.atPin && KindOf(end.id) == NodeKind::Mux;
        // Only a sum or selector yields sources; a path ending at a pin or other node gives a
        // destination without sources.
        if (!end.atPin && (mux || KindOf(end.id) == NodeKind::Sum)) {
            CollectSources(end.id, !mux, 0, &plans);
        }
        // The system mixer lists a destination's sources in the reverse order of their
        // pins; the mixer pages' line map is built on that order.
        std::stable_sort(plans.begin(), plans.end(),
                         [](const SourcePlan& a, const SourcePlan& b) { return a.pin > b.pin; });

        // Both the destination and its empty source list must exist before NewSource, which
        // indexes them by destination.
        layout_.destinations.push_back(line);
        layout_.sources.emplace_back();
        // The selector control is added first so it is the destination's front control, which
        // FillMuxItems relies on.
        if (mux && !plans.empty()) {
            AddControl(layout_.destinations.back(), ControlRole::Mux, end.id);
        }
        for (uint32_t node : end.nodes) {
            AddNodeControl(layout_.destinations.back(), node);
        }
        // Selectors pass mix as false, so no kept lines are added and source i stays plan i for
        // FillMuxItems.
        if (!AddSources(destination, plans, !mux, threeDSound)) {
            return false;
        }
        // Counts every source, kept lines included.
        layout_.destinations[destination].connections =
            static_cast<uint32_t>(layout_.sources[destination].size());
        if (mux && !plans.empty()) {
            FillMuxItems(destination, plans);
        }
        // Picks up a range failure that AddControl recorded only in error_.
        return error_.empty();
    }

    // A mix's sources; the wave bridge leads, with the software mixer's own lines
    // behind it. A selector's items stay one per pin.
    bool AddSources(uint32_t destination, std::vector<SourcePlan>& plans, bool mix, bool threeDSound)
    {
        const auto wave = !mix ? plans.end()
                               : std::find_if(plans.begin(), plans.end(),
                                              [this](const SourcePlan& plan) { return IsWaveBridge(plan); });
        if (wave != plans.end()) {
            // Moves the wave plan to the front, keeping the others in order: pins [9, 7, 4] with 7
            // as the wave bridge become [7, 9, 4].
            std::rotate(plans.begin(), wave, wave + 1);
        }
        for (size_t i = 0; i < plans.size(); ++i) {
            if (!AddPinSource(destination, plans[i])) {
                return false;
            }
            // Kept lines go right after the wave bridge, giving wave, SW Synth, then 3D Wave and
            // 3D Synth when 3D is on, then the rest.
            if (i == 0 && wave != plans.end()) {
                AddKeptSource(destination, kSynthLine);
                if (threeDSound) {
                    for (const KeptLine& line : kThreeDLines) {
                        AddKeptSource(destination, line);
                    }
                }
            }
        }
        return true;
    }

    // The bridge from the wave filter's render side: named so, or, where the filter
    // gives no names (none registered), the one audio pin of the mix with no control
    // of its own, since its stream's volume is the software mixer's.
    bool IsWaveBridge(const SourcePlan& plan) const
    {
        const FilterPin& pin = description_.pins[plan.pin];
        if (pin.name == kLegacyAudioConnector) {
            return true;
        }
        // The fallback needs no name identifier, no name text, the audio category and no volume or
        // mute node on the path.
        return pin.name == kswire::kNullGuid && pin.nameText.empty() && pin.category == kswire::KSCATEGORY_AUDIO &&
               plan.nodes.empty();
    }

    // The returned reference is into the source vector and is valid only until the next source is
    // added; callers finish with it first.
    LineInfo& NewSource(uint32_t destination)
    {
        std::vector<LineInfo>& sources = layout_.sources[destination];
        const auto source = static_cast<uint32_t>(sources.size());
        LineInfo line;
        line.destination = destination;
        line.source = source;
        // The source index and destination are folded into the id through SourceLineId.
        line.lineId = SourceLineId(destination, source);
        line.flags = kLineFlagActive | kLineFlagSource;
        // A source takes its destination's target type.
        line.targetType = layout_.destinations[destination].targetType;
        sources.push_back(line);
        return sources.back();
    }

    bool AddPinSource(uint32_t destination, const SourcePlan& plan)
    {
        const bool wave = IsWaveBridge(plan);
        const LineName name = wave ? WaveLineName() : NameOfSourcePin(description_.pins[plan.pin], plan.pin);
        uint32_t channels = 0;
        if (!ProbeChannels(plan.nodes, &channels)) {
            return false;
        }
        LineInfo& line = NewSource(destination);
        line.shortName = name.shortName;
        line.name = name.name;
        line.componentType = name.componentType;
        line.channels = channels;
        // A bridge without nodes gets kept volume and mute controls, whose values live in the
        // software mixer rather than in the filter.
        if (wave && plan.nodes.empty()) {
            AddControl(line, ControlRole::Volume, kNoNode);
            AddControl(line, ControlRole::Mute, kNoNode);
        }
        for (uint32_t node : plan.nodes) {
            AddNodeControl(line, node);
        }
        return error_.empty();
    }

    void AddKeptSource(uint32_t destination, const KeptLine& kept)
    {
        LineInfo& line = NewSource(destination);
        line.shortName = kept.shortName;
        line.name = kept.name;
        line.componentType = kept.componentType;
        // Kept lines are always stereo, matching the two values each kept volume holds.
        line.channels = 2;
        AddControl(line, ControlRole::Volume, kNoNode);
        AddControl(line, ControlRole::Mute, kNoNode);
    }

    // Stereo unless the line's first volume (or mute) node refuses channel 1; lines
    // without nodes are the software mixer's, which are stereo.
    bool ProbeChannels(const std::vector<uint32_t>& nodes, uint32_t* channels)
    {
        *channels = 2;
        // Volume nodes are searched before mutes; the first node of the first kind found decides,
        // and a path with neither stays stereo.
        for (const NodeKind wanted : {NodeKind::Volume, NodeKind::Mute}) {
            for (uint32_t node : nodes) {
                if (KindOf(node) != wanted) {
                    continue;
                }
                const uint32_t property = wanted == NodeKind::Volume ? kswire::KSPROPERTY_AUDIO_VOLUMELEVEL
                                                                     : kswire::KSPROPERTY_AUDIO_MUTE;
                int32_t value = 0;
                // Channel 0 must answer; only channel 1 is allowed to fail, and its failure means
                // mono.
                if (!Succeeded(GetChannelValue(filter_, property, node, 0, &value))) {
                    error_ = "node " + std::to_string(node) + " of the topology filter does not answer";
                    return false;
                }
                *channels = Succeeded(GetChannelValue(filter_, property, node, 1, &value)) ? 2 : 1;
                return true;
            }
        }
        return true;
    }

    void AddNodeControl(LineInfo& line, uint32_t node)
    {
        AddControl(line, KindOf(node) == NodeKind::Volume ? ControlRole::Volume : ControlRole::Mute, node);
    }

    void AddControl(LineInfo& line, ControlRole role, uint32_t node)
    {
        LayoutControl control;
        control.role = role;
        control.node = node;
        ControlInfo& info = control.info;
        // The id is the control's index in layout_.controls, which MixerDevice's lookup depends
        // on.
        info.controlId = static_cast<uint32_t>(layout_.controls.size());
        info.lineId = line.lineId;
        switch (role) {
        case ControlRole::Volume:
            // On failure, the control is left out and only error_ records it; callers check error_
            // afterwards.
            if (!control.IsKept() && !Succeeded(GetVolumeRange(filter_, node, &control.range))) {
                error_ = "volume node " + std::to_string(node) + " of the topology filter reports no range";
                return;
            }
            info.type = kControlTypeVolume;
            info.channels = line.channels;
            info.maximum = kLevelMaximum;
            // A node volume's step count comes from its dB range; a kept volume has one step per
            // level.
            info.steps = control.IsKept() ? kKeptVolumeSteps : StepCount(control.range);
            info.shortName = "Volume";
            break;
        case ControlRole::Mute:
            info.type = kControlTypeMute;
            info.flags = kControlFlagUniform;
            info.channels = 1;
            info.maximum = 1;
            info.shortName = "Mute";
            break;
        case ControlRole::Mux:
            info.type = kControlTypeMux;
            info.flags = kControlFlagUniform | kControlFlagMultiple;
            info.channels = 1;
            info.maximum = 1;
            info.shortName = "Source";
            break;
        }
        // For example, a line with short name "Master" gets "Master Volume". The name is cut to
        // the name field's size.
        info.name = FitName(role == ControlRole::Mux ? std::string("Recording Source")
                                                       : line.shortName + " " + info.shortName,
                              kNameChars);
        line.controls.push_back(info.controlId);
        layout_.controls.push_back(control);
    }

    void FillMuxItems(uint32_t destination, const std::vector<SourcePlan>& plans)
    {
        // The front control is the selector, added first in AddDestination.
        LayoutControl& mux = layout_.controls[layout_.destinations[destination].controls.front()];
        const std::vector<LineInfo>& sources = layout_.sources[destination];
        for (size_t i = 0; i < plans.size(); ++i) {
            mux.muxInputs.push_back(plans[i].muxInput);
            // Each item carries the matching source's line id, component type and name; item i is
            // source i because a selector has no kept lines.
            mux.texts.push_back({sources[i].lineId, sources[i].componentType, sources[i].name});
        }
        mux.info.multipleItems = static_cast<uint32_t>(plans.size());
    }

    const FilterDescription& description_;
    IMixerFilter& filter_;
    MixerLayout& layout_;
    std::string& error_;
};

} // namespace

bool BuildMixerLayout(const FilterDescription& description, bool threeDSound, IMixerFilter& filter,
                      MixerLayout* layout, std::string* error)
{
    // Starts empty so that a non-empty error after the build always means failure.
    error->clear();
    // Probe answers come from the batch; the layout's later requests, such as volume ranges that
    // miss the cache, still reach the real filter through it.
    PrefetchedFilter prefetched(filter, description);
    if (!LayoutBuilder(description, prefetched, layout, error).Build(threeDSound)) {
        // Gives the caller a reason even when the build failed without recording one.
        if (error->empty()) {
            *error = "the topology filter's description makes no mixer";
        }
        return false;
    }
    return error->empty();
}

} // namespace krv5mixer
