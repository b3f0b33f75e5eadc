// The pictures and sounds carried inside the executable: one packed blob with a name table, linked
// in by the build. Names are stored in upper case and found regardless of case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace res {

enum class Kind : uint8_t { Bitmap = 1, Wave = 2 };

struct Resource {
    const char* name;  // upper case, NUL-terminated
    Kind kind;
    const uint8_t* data;  // the whole BMP or WAVE file
    size_t size;
};

// The resource of that kind and name (any case), or nullptr when there is none or it is omitted.
const Resource* Find(Kind kind, const char* name);

// Whether a resource of any kind has that name (any case), omitted or not.
bool Exists(const std::string& name);

// Every resource, sorted by name, then kind (omitted ones included).
std::span<const Resource> All();

// Makes Find act as if these resources did not exist (--omit-resource); names in any case.
void SetOmitted(const std::vector<std::string>& names);

// One line for --list-resources: "NAME bitmap WxHxB" or "NAME wave RATE BITS CHANNELS SECONDS"
// (plain decimals, SECONDS with one decimal).
std::string Describe(const Resource& resource);

// For tests: adds (or replaces) a resource of that kind and name, found by Find from then on.
void AddForTest(Kind kind, const std::string& name, std::vector<uint8_t> data);

}  // namespace res
