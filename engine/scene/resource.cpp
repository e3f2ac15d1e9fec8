#include "engine/scene/resource.h"

namespace engine {

namespace {
uint64_t next_resource_id = 1;  // main thread only, like all render data
}

Resource::Resource() : id_(next_resource_id++) {}

}  // namespace engine
