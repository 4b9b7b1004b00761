/*
 * Construction turns sole ownership of the processor into the shared ownership sharedProcessor()
 * exposes.
 */
#include "engine/graph/EngineNode.h"

namespace tavo {

EngineNode::EngineNode(std::unique_ptr<juce::AudioProcessor> processor) : proc(std::move(processor)) {}
EngineNode::~EngineNode() = default;

} // namespace tavo
