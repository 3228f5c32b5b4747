#pragma once
// The registry of classes: a tree of keys with string values, kept in one file. Key names and
// value names ignore case (as written first, they are kept); paths separate keys with '\'. The
// value named "" is the key's default value. All text is UTF-8.
//
// The file's location is the environment variable VYNMAPX_REGISTRY when it is set, else
// $XDG_CONFIG_HOME/VynMapX/registry, else ~/.config/VynMapX/registry. It is replaced
// atomically on every save, so a reader sees the old tree or the new one, never a mix.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"

namespace vyn::com {

class Registry {
public:
    // Limits on what a file may hold; beyond them it is refused as corrupt.
    static constexpr std::size_t kMaxFileBytes = 16 << 20;
    static constexpr std::size_t kMaxDepth = 64;

    static std::string DefaultPath();  // "" when no location can be found

    Registry();
    Registry(Registry&&) noexcept;
    Registry& operator=(Registry&&) noexcept;
    ~Registry();

    // Replaces the tree with the file's. E_FILE_NOT_FOUND when there is no file;
    // REGDB_E_READREGDB when it cannot be read, is too large or is not a well-formed registry
    // (the tree is then empty).
    HRESULT Load(const std::string& file);
    // Writes the tree, creating the directory if needed; REGDB_E_WRITEREGDB on failure (the
    // old file is then untouched).
    HRESULT Save(const std::string& file) const;

    std::string Serialize() const;
    HRESULT Parse(std::string_view text);

    // Creates the key and its missing parents; false for a malformed path (an empty name).
    bool CreateKey(std::string_view path);
    bool KeyExists(std::string_view path) const;
    // Sets a value, creating the key; name "" is the default value.
    bool SetValue(std::string_view path, std::string_view name, std::string_view value);
    std::optional<std::string> GetValue(std::string_view path, std::string_view name = {}) const;
    // Removes the key with everything under it, then each parent left without values and
    // subkeys. False when the key did not exist.
    bool DeleteTree(std::string_view path);
    bool Empty() const;

    // Every key and value, one per line, sorted: "path" for a key, "path @=value" for its
    // default value, "path name=value" for a named value.
    std::vector<std::string> Dump() const;

    struct Key;

private:
    std::unique_ptr<Key> root_;
};

}  // namespace vyn::com
