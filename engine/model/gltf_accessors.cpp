// Accessors: every read checks its view, its buffer and that the last element ends inside
// them, in 64-bit arithmetic, before a byte is touched.
#include <algorithm>
#include <cstring>

#include "engine/io/format.h"
#include "engine/model/internal/gltf_reader.h"

namespace engine::model_detail {

namespace {

// Reads one number of an accessor element as a float. Normalized integers are scaled by the
// largest value of their type, so an unsigned byte 255 gives 1.0 and 51 gives 0.2. The caller must
// have checked that the bytes at p are inside the buffer.
float component(const uint8_t* p, int type, bool normalized) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            // Copied rather than read through a cast pointer, since p may not be aligned for the
            // type.
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return normalized ? float(*p) / 255.0f : float(*p);
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            auto v = int8_t(*p);
            // The signed range has one more negative value: -128 / 127 is about -1.008, so it is
            // held at -1.
            return normalized ? std::max(float(v) / 127.0f, -1.0f) : float(v);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? float(v) / 65535.0f : float(v);
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? std::max(float(v) / 32767.0f, -1.0f) : float(v);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return float(v);
        }
        default:
            return 0.0f;
    }
}

}  // namespace

// Returns the element count, or -1 after recording the error. It also serves as the index check
// for span_of, which looks the accessor up only once this has passed.
int64_t GltfReader::count_of(int accessor, const std::string& what) {
    if (accessor < 0 || size_t(accessor) >= g.accessors.size()) {
        fail(what + " names a missing accessor");
        return -1;
    }
    // Checked before anything is made for it: an accessor without a view reads as zeros, so
    // its count alone would size the allocation.
    const size_t count = g.accessors[size_t(accessor)].count;
    // The use of the accessor is not known here, so the largest of the three limits applies; the
    // mesh code holds its own running totals to the tighter ones.
    const size_t most =
        size_t(std::max({limits.max_vertices, limits.max_indices, limits.max_keys}));
    if (count > most) {
        fail(format("%s: %d elements is over the limit", {what, count}));
        return -1;
    }
    return int64_t(count);
}

// Fills s with what a reader needs to walk the accessor: count, component type, numbers per
// element, stride and first byte. On success a null s.data means that the values are all zero, and
// callers must test for it before reading. Otherwise s.data points into the storage of g and is
// good only while that buffer stays unchanged.
bool GltfReader::span_of(int accessor, Span& s, const std::string& what) {
    if (count_of(accessor, what) < 0) return false;
    const tinygltf::Accessor& a = g.accessors[size_t(accessor)];
    if (a.sparse.isSparse) return fail(what + " uses a sparse accessor");
    const int comp_size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    const int comps = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    // The library returns -1 for types it does not know; caught here, before the sizes are
    // multiplied as unsigned numbers.
    if (comp_size <= 0 || comps <= 0) return fail(what + " has an unknown element type");
    s.count = a.count;
    s.component = a.componentType;
    s.comps = comps;
    s.normalized = a.normalized;
    const uint64_t element = uint64_t(comp_size) * uint64_t(comps);
    s.stride = size_t(element);
    s.data = nullptr;
    // An accessor without a view reads as zeros.
    if (a.bufferView < 0) return true;
    if (size_t(a.bufferView) >= g.bufferViews.size())
        return fail(what + " names a missing buffer view");
    const tinygltf::BufferView& v = g.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= g.buffers.size())
        return fail(what + " names a missing buffer");
    const tinygltf::Buffer& b = g.buffers[size_t(v.buffer)];
    if (uint64_t(v.byteOffset) + uint64_t(v.byteLength) > b.data.size())
        return fail(what + " reads past the end of its buffer");
    // A stride of 0 means tightly packed, so the element size set above stands. A smaller stride
    // than the element would make neighbours overlap.
    if (v.byteStride) {
        if (v.byteStride < element || v.byteStride > 252)
            return fail(format("%s has a stride of %d bytes", {what, v.byteStride}));
        s.stride = v.byteStride;
    }
    // The last element needs only its own size, not a full stride. With offset 12, stride 16, 10
    // elements of 12 bytes: 12 + 144 + 12 = 168 bytes must fit in the view. The count test keeps
    // count - 1 from wrapping on an empty accessor.
    if (s.count > 0 &&
        uint64_t(a.byteOffset) + uint64_t(s.stride) * (s.count - 1) + element > v.byteLength)
        return fail(what + " reads past the end of its buffer view");
    s.data = b.data.data() + v.byteOffset + a.byteOffset;
    return true;
}

// Reads an accessor of any component type into a tightly packed array, whatever its stride in the
// file. The caller lists the element sizes it can take and learns from comps which one it got. On
// failure values may be partly filled.
bool GltfReader::floats(int accessor, std::initializer_list<int> allowed,
                        std::vector<float>& values, int& comps, const std::string& what) {
    Span s;
    if (!span_of(accessor, s, what)) return false;
    if (std::find(allowed.begin(), allowed.end(), s.comps) == allowed.end())
        return fail(format("%s has %d numbers an element", {what, s.comps}));
    comps = s.comps;
    // Zero-filled first, so an accessor without a view is already complete at the return below.
    values.assign(s.count * size_t(s.comps), 0.0f);
    if (!s.data) return true;
    const int size = tinygltf::GetComponentSizeInBytes(uint32_t(s.component));
    for (size_t i = 0; i < s.count; ++i) {
        const uint8_t* e = s.data + i * s.stride;
        for (int c = 0; c < s.comps; ++c) {
            float f = component(e + c * size, s.component, s.normalized);
            if (!std::isfinite(f)) return fail(what + " holds a number that is not finite");
            values[i * size_t(s.comps) + size_t(c)] = f;
        }
    }
    return true;
}

// Reads joints and indices as integers: going through floats would round values above 2^24. Signed
// and float components are refused, not converted.
bool GltfReader::uints(int accessor, int want_comps, std::vector<uint32_t>& values,
                       const std::string& what) {
    Span s;
    if (!span_of(accessor, s, what)) return false;
    if (s.comps != want_comps) return fail(format("%s has %d numbers an element", {what, s.comps}));
    if (s.component != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        s.component != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        s.component != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        return fail(what + " is not made of unsigned integers");
    values.assign(s.count * size_t(s.comps), 0u);
    if (!s.data) return true;
    const int size = tinygltf::GetComponentSizeInBytes(uint32_t(s.component));
    for (size_t i = 0; i < s.count; ++i)
        for (int c = 0; c < s.comps; ++c) {
            const uint8_t* p = s.data + i * s.stride + size_t(c * size);
            uint32_t v = 0;
            // Only the three unsigned types get this far, so the size alone tells them apart.
            if (size == 1)
                v = *p;
            else if (size == 2) {
                uint16_t h;
                std::memcpy(&h, p, 2);
                v = h;
            } else
                std::memcpy(&v, p, 4);
            values[i * size_t(s.comps) + size_t(c)] = v;
        }
    return true;
}

}  // namespace engine::model_detail
