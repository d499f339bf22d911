// The graph nodes of playable.h.
#include "engine/timeline/playable.h"

#include <exception>

#include "engine/core/log.h"

namespace Engine::Sequencer {

// The copy kept in nodes_ shares the behaviour and the clock with the returned one, so the clock
// must be made before the push.
Playable Playable::Create(PlayableGraph& graph, std::shared_ptr<PlayableBehaviour> behaviour,
                          int inputCount) {
    if (!behaviour) return Null();
    Playable p;
    p.behaviour_ = std::move(behaviour);
    p.graph_ = &graph;
    p.inputCount_ = inputCount < 0 ? 0 : inputCount;
    p.clock_ = std::make_shared<Clock>();
    graph.nodes_.push_back(p);
    return p;
}

// Create refuses null behaviours, so no node needs a check. An exception leaving a destructor
// would end the program, hence the catch.
PlayableGraph::~PlayableGraph() {
    for (Playable& node : nodes_) {
        try {
            node.behaviour()->OnPlayableDestroy(node);
        } catch (const std::exception& e) {
            Log::Exception(std::string("Timeline: destroying a playable threw: ") + e.what());
        }
    }
}

}  // namespace Engine::Sequencer
