/*
 * Keeps the registry as an in-memory tree of Key nodes, each holding case-insensitively ordered
 * maps of values and owned subkeys, and moves that tree to and from a line-based text file. Every
 * path operation first runs SplitPath and then walks down from root_. CreateKey and SetValue
 * create nodes on the way, while KeyExists, GetValue and DeleteTree only follow existing ones.
 * Serialize writes quoted "key" and "val" lines, and Parse reads them into a fresh tree that
 * replaces root_ only on success. Save writes through a temporary file renamed over the target.
 */
#include "platform/com/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace vyn::com {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Only ASCII A–Z are folded, and other bytes, including multibyte UTF-8, compare as they are.
// "Clsid" therefore finds "CLSID", and a map keeps whichever spelling was inserted first.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return Lower(x) < Lower(y); });
    }
};

// Splits a key path; nothing for an empty path or component, or one too deep.
std::optional<std::vector<std::string>> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    if (path.empty()) return std::nullopt;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        // A leading, trailing or doubled backslash, as in "\A", "A\" or "A\\B", gives an empty
        // part and refuses the whole path.
        if (part.empty()) return std::nullopt;
        parts.emplace_back(part);
        // Depth is checked as parts are added, so a path of exactly kMaxDepth names passes and one
        // more is refused before the rest is split.
        if (parts.size() > Registry::kMaxDepth) return std::nullopt;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// Escapes the backslash, the quote and the three control characters that would break a line, so
// every string stays on one line of the file; ReadQuoted undoes exactly these five.
void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    out += '"';
}

// Reads a quoted string at s[pos]; advances pos past it.
bool ReadQuoted(std::string_view s, std::size_t& pos, std::string& out) {
    out.clear();
    if (pos >= s.size() || s[pos] != '"') return false;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (++pos >= s.size()) return false;
            switch (s[pos]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            // Any other escape is refused, so only text that AppendQuoted could have produced is
            // accepted.
            default: return false;
            }
        } else {
            out += c;
        }
    }
    return false;
}

constexpr std::string_view kMagic = "VYNREG 1";

// Writes bytes next to the target and renames them over it. The registry path is a native
// file name (UTF-8, case-sensitive), not an engine file name, so the engine's file helpers,
// which resolve names case-insensitively from the 8-bit code page, are not used here.
bool WriteAtomically(const std::string& file, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    // The process id plus a per-process counter give concurrent saves from threads or processes
    // different temporary names, and O_EXCL refuses a leftover file of the same name.
    const std::string tmp = file + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried; a write of zero bytes counts as failure, so
        // the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += std::size_t(n);
    }
    // Data is flushed to disk before the rename, so the target name never points at contents not
    // yet written. On any failure the temporary file is unlinked and the target keeps its old
    // contents.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

struct Registry::Key {
    std::map<std::string, std::string, CaseLess> values;
    std::map<std::string, std::unique_ptr<Key>, CaseLess> subkeys;

    Key* child(const std::string& name) const {
        auto it = subkeys.find(name);
        return it == subkeys.end() ? nullptr : it->second.get();
    }
    // operator[] inserts an empty slot for a new name, which is then filled; an existing child is
    // returned as it is, keeping its first spelling.
    Key& make(const std::string& name) {
        auto& slot = subkeys[name];
        if (!slot) slot = std::make_unique<Key>();
        return *slot;
    }
    bool empty() const { return values.empty() && subkeys.empty(); }
};

Registry::Registry() : root_(std::make_unique<Key>()) {}
Registry::Registry(Registry&&) noexcept = default;
Registry& Registry::operator=(Registry&&) noexcept = default;
Registry::~Registry() = default;

std::string Registry::DefaultPath() {
    // A non-empty VYNMAPX_REGISTRY wins, and XDG_CONFIG_HOME is used only when it starts with '/'.
    if (const char* env = std::getenv("VYNMAPX_REGISTRY"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/VynMapX/registry";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/VynMapX/registry";
    return {};
}

bool Registry::Empty() const { return root_->empty(); }

bool Registry::CreateKey(std::string_view path) {
    auto parts = SplitPath(path);
    if (!parts) return false;
    Key* k = root_.get();
    for (const std::string& p : *parts) k = &k->make(p);
    return true;
}

bool Registry::KeyExists(std::string_view path) const {
    auto parts = SplitPath(path);
    if (!parts) return false;
    const Key* k = root_.get();
    for (const std::string& p : *parts)
        if (!(k = k->child(p))) return false;
    return true;
}

bool Registry::SetValue(std::string_view path, std::string_view name, std::string_view value) {
    auto parts = SplitPath(path);
    if (!parts) return false;
    Key* k = root_.get();
    for (const std::string& p : *parts) k = &k->make(p);
    // Assigning replaces any value whose name matches regardless of case, while the stored name
    // keeps its first spelling.
    k->values[std::string(name)] = std::string(value);
    return true;
}

std::optional<std::string> Registry::GetValue(std::string_view path, std::string_view name) const {
    auto parts = SplitPath(path);
    if (!parts) return std::nullopt;
    const Key* k = root_.get();
    for (const std::string& p : *parts)
        if (!(k = k->child(p))) return std::nullopt;
    auto it = k->values.find(std::string(name));
    if (it == k->values.end()) return std::nullopt;
    return it->second;
}

bool Registry::DeleteTree(std::string_view path) {
    auto parts = SplitPath(path);
    if (!parts) return false;
    // The chain collects root and every key on the path, so each parent is at hand for erasing and
    // pruning; a missing key returns false before anything changes.
    std::vector<Key*> chain{root_.get()};
    for (const std::string& p : *parts) {
        Key* next = chain.back()->child(p);
        if (!next) return false;
        chain.push_back(next);
    }
    chain.pop_back();
    // For "A\B\C", C is erased from B with its whole subtree; then B is erased from A if B is now
    // empty, then A from root if A is empty, stopping at the first key that still holds something.
    chain.back()->subkeys.erase(parts->back());
    // Prune parents that held nothing but the removed key.
    for (std::size_t i = chain.size() - 1; i > 0 && chain[i]->empty(); --i)
        chain[i - 1]->subkeys.erase((*parts)[i - 1]);
    return true;
}

std::string Registry::Serialize() const {
    std::string out(kMagic);
    out += '\n';
    // Each key line comes before its values and its subkeys, so Parse always meets a parent before
    // its children. Keys without values still get a line and survive a round trip. Map order makes
    // the output sorted case-insensitively.
    std::function<void(const Key&, const std::string&)> walk = [&](const Key& k, const std::string& path) {
        for (const auto& [name, sub] : k.subkeys) {
            const std::string p = path.empty() ? name : path + "\\" + name;
            out += "key ";
            AppendQuoted(out, p);
            out += '\n';
            for (const auto& [vname, value] : sub->values) {
                out += "val ";
                AppendQuoted(out, vname);
                out += ' ';
                AppendQuoted(out, value);
                out += '\n';
            }
            walk(*sub, p);
        }
    };
    walk(*root_, "");
    return out;
}

HRESULT Registry::Parse(std::string_view text) {
    // Parsing fills a separate tree, so malformed text returns before root_ is touched and the old
    // tree stays.
    auto fresh = std::make_unique<Key>();
    Key* current = nullptr;
    bool first = true;
    std::string a, b;
    std::size_t start = 0;
    // The <= lets a last line without a newline be read; text ending in a newline yields one final
    // empty line, which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            // The first line must be exactly the magic, with a trailing carriage return already
            // dropped, so empty text fails here.
            if (line != kMagic) return REGDB_E_READREGDB;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        std::size_t pos;
        if (line.starts_with("key ")) {
            pos = 4;
            if (!ReadQuoted(line, pos, a) || pos != line.size()) return REGDB_E_READREGDB;
            auto parts = SplitPath(a);
            if (!parts) return REGDB_E_READREGDB;
            current = fresh.get();
            // A key line makes current the named key, creating it and its parents; a repeated key
            // line reopens the same node.
            for (const std::string& p : *parts) current = &current->make(p);
        } else if (line.starts_with("val ")) {
            pos = 4;
            // A value needs an earlier key line, exactly one space between the two quoted strings,
            // and nothing after the second.
            if (!current || !ReadQuoted(line, pos, a) || pos >= line.size() || line[pos] != ' ')
                return REGDB_E_READREGDB;
            ++pos;
            if (!ReadQuoted(line, pos, b) || pos != line.size()) return REGDB_E_READREGDB;
            current->values[a] = b;
        } else {
            return REGDB_E_READREGDB;
        }
    }
    if (first) return REGDB_E_READREGDB;  // not even the first line
    root_ = std::move(fresh);
    return S_OK;
}

HRESULT Registry::Load(const std::string& file) {
    // The tree is cleared before anything is read, so every failure below leaves it empty.
    root_ = std::make_unique<Key>();
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // Any error from status, not only a missing file, is reported as E_FILE_NOT_FOUND.
    if (ec || !std::filesystem::exists(status)) return E_FILE_NOT_FOUND;
    if (!std::filesystem::is_regular_file(status)) return REGDB_E_READREGDB;
    std::ifstream in(file, std::ios::binary);
    if (!in) return REGDB_E_READREGDB;
    std::string text;
    char buf[65536];
    // The last short read sets failbit but leaves gcount above zero, so its bytes are still
    // appended. Reading stops as soon as the text passes kMaxFileBytes (16 MiB).
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, std::size_t(in.gcount()));
        if (text.size() > kMaxFileBytes) return REGDB_E_READREGDB;
    }
    if (in.bad()) return REGDB_E_READREGDB;
    return Parse(text);
}

HRESULT Registry::Save(const std::string& file) const {
    if (file.empty()) return REGDB_E_WRITEREGDB;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(file).parent_path();
    // An error creating the directory is not reported here; it shows up when WriteAtomically
    // cannot open its temporary file.
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    return WriteAtomically(file, Serialize()) ? S_OK : REGDB_E_WRITEREGDB;
}

std::vector<std::string> Registry::Dump() const {
    std::vector<std::string> lines;
    std::function<void(const Key&, const std::string&)> walk = [&](const Key& k, const std::string& path) {
        for (const auto& [name, sub] : k.subkeys) {
            const std::string p = path.empty() ? name : path + "\\" + name;
            lines.push_back(p);
            for (const auto& [vname, value] : sub->values)
                lines.push_back(p + " " + (vname.empty() ? "@" : vname) + "=" + value);
            walk(*sub, p);
        }
    };
    walk(*root_, "");
    return lines;
}

}  // namespace vyn::com
