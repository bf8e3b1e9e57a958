/*
 * Feeds a TOML settings file, then --set overrides, one value at a time into the caller's
 * callbacks. readSettings drives a Reader, which joins section and key names into "section.key",
 * looks each name up among the declared keys and hands the key's index and parsed node to apply.
 * Overrides end in the same applyOne step as file values, so both share one refusal message. A
 * failure inside the Reader fills the caller's error string and returns false, which ends the
 * whole read.
 */
#include "platform/config_file.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/file_read.h"
#include "platform/utf8.h"

namespace plat {
namespace {

// A settings file is a few kilobytes; far more is not one of ours.
constexpr size_t kMaxSettingsBytes = size_t(4) << 20;

std::string shown(const toml::node& n) {
    std::ostringstream os;
    // Strings come out quoted, so an empty or space-padded value is visible in the message.
    n.visit([&](auto&& v) { os << v; });
    std::string out = os.str();
    // The limit is in bytes: a 200-byte value shows its first 77 plus "...", 80 in all, while one
    // of exactly 80 stays whole.
    if (out.size() > 80) out = out.substr(0, 77) + "...";
    return out;
}

// Holds references only, so the keys, callback and error string must outlive it. Its const methods
// can still write the caller's error through error_.
class Reader {
  public:
    Reader(const std::vector<SettingKey>& keys, const std::function<bool(size_t, const toml::node&)>& apply,
           std::string& error)
        : keys_(keys), apply_(apply), error_(error) {}

    const SettingKey* find(std::string_view key) const {
        for (const SettingKey& k : keys_)
            if (key == k.key) return &k;
        return nullptr;
    }

    bool unknown(const std::string& where, const std::string& key) const {
        error_ = where + ": unknown key '" + key + "' (known keys: " + knownKeys() + ")";
        return false;
    }

    bool applyOne(const std::string& where, const std::string& key, const toml::node& value) const {
        const SettingKey* k = find(key);
        if (!k) return unknown(where, key);
        // find returns a pointer into the vector's own contiguous storage, so the subtraction
        // gives the index apply expects: 2 for the third key. Returning a copy from find would
        // break this.
        if (!apply_(size_t(k - keys_.data()), value)) {
            error_ =
                where + ": key '" + key + "': expected " + std::string(k->expected) + ", got " + shown(value);
            return false;
        }
        return true;
    }

    bool applyTable(const std::string& where, const toml::table& root) const {
        // Values are applied as they are met, so those before a refused one have already reached
        // apply; the caller must discard them on failure, as loadSettings does with its copy.
        for (auto&& [section, node] : root) {
            const std::string sectionName(section.str());
            auto* table = node.as_table();
            if (!table) {
                error_ = where + ": '" + sectionName +
                         "' should be a [section] of keys (known keys: " + knownKeys() + ")";
                return false;
            }
            for (auto&& [name, value] : *table)
                if (!applyOne(where, sectionName + "." + std::string(name.str()), value)) return false;
        }
        return true;
    }

    bool applyFile(const std::string& file) const {
        FileRead read = readRegularFile(file, kMaxSettingsBytes);
        if (!read) {
            error_ = read.error;
            return false;
        }
        std::string doc = std::move(read.bytes);
        if (!utf8::valid(doc)) {
            error_ = file + ": expected UTF-8 text";
            return false;
        }
        try {
            toml::table root = toml::parse(doc, file);
            return applyTable(file, root);
        } catch (const toml::parse_error& e) {
            std::ostringstream msg;
            msg << file << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
                << e.description();
            error_ = msg.str();
            return false;
        }
    }

    bool applyOverride(const std::string& o) const {
        const std::string where = "--set " + o;
        // Splits at the first '=', so "a.b=c=d" gives key "a.b" and value "c=d". With no '=' the
        // key is the whole text, and the test below refuses it before substr(eq + 1) is reached.
        size_t eq = o.find('=');
        std::string key = o.substr(0, eq);
        if (eq == std::string::npos || key.find('.') == std::string::npos) {
            error_ = where + ": expected section.key=value";
            return false;
        }
        // Looked up here as well as in applyOne, because k->text decides how the raw value is
        // read.
        const SettingKey* k = find(key);
        if (!k) return unknown(where, key);
        std::string raw = o.substr(eq + 1);
        if (!utf8::valid(raw)) {
            error_ = where + ": key '" + key + "': expected UTF-8 text";
            return false;
        }
        // A value is read as TOML ("5000", "\"a b\"", "1.5", "[\"x\"]"); for a text setting a bare
        // word is the text itself, so --set listen.save=127.0.0.1:0 needs no quotes.
        std::optional<toml::table> parsed;
        // A parse failure is not an error yet: it leaves parsed empty, and the raw text is used as
        // a string instead.
        try {
            parsed = toml::parse("v = " + raw);
        } catch (const toml::parse_error&) {
        }
        const toml::node* value = parsed ? parsed->get("v") : nullptr;
        toml::value<std::string> bare(raw);
        // A text setting given 5000 parses as an integer, so the raw text "5000" replaces it; a
        // quoted value is already a string and keeps its parsed form.
        if (k->text && (!value || !value->is_string())) value = &bare;
        // Unparsable text for a non-text setting still goes to apply as a string, so a refusal
        // there can show what was typed.
        if (!value) value = &bare;
        return applyOne(where, key, *value);
    }

  private:
    std::string knownKeys() const {
        std::string out;
        for (const SettingKey& k : keys_) {
            if (!out.empty()) out += ", ";
            out += k.key;
        }
        return out;
    }

    const std::vector<SettingKey>& keys_;
    const std::function<bool(size_t, const toml::node&)>& apply_;
    std::string& error_;
};

}  // namespace

bool readSettings(const std::vector<SettingKey>& keys,
                  const std::function<bool(size_t, const toml::node&)>& apply,
                  const std::function<bool(const std::string& where, std::string& error)>& check,
                  const std::optional<std::string>& file, const std::vector<std::string>& overrides,
                  std::string& error) {
    Reader reader(keys, apply, error);
    std::error_code ec;
    if (file && std::filesystem::exists(*file, ec) && (!reader.applyFile(*file) || !check(*file, error)))
        return false;
    // check must pass after each override, not just the last, so two settings that depend on each
    // other need an order whose intermediate state is also valid.
    for (const std::string& o : overrides)
        if (!reader.applyOverride(o) || !check("--set " + o, error)) return false;
    return true;
}

}  // namespace plat
