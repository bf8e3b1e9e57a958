#include "state/record_json.h"

#include <charconv>
#include <span>

#include "platform/gcc_warnings.h"
#include "state/json_text.h"
#include "state/save_check.h"

namespace game {

namespace {

using json::Reader;

// Where the writer puts its text; `ascii` picks the writer's own escaped form over the save text, in
// which every character the un-escaping step would turn back already stands as itself.
struct Sink {
    json::Out& s;
    bool ascii;
    // Save text only: scrambles what is written, each field name copied in from its text scrambled
    // ahead, everything else in place, at the latest when the next name is copied in.
    AsciiKeyScrambler* scrambler = nullptr;
    size_t scrambled = 0;  // bytes of `s` scrambled so far
    bool scrambleOk = true;

    Sink(json::Out& out, bool asciiForm, AsciiKeyScrambler* scrambleWith = nullptr)
        : s(out), ascii(asciiForm), scrambler(scrambleWith) {}
    void push_back(char c) { s.push_back(c); }
    void scrambleWritten() {
        scrambleOk = scrambler->apply(s.data() + scrambled, s.size() - scrambled) && scrambleOk;
        scrambled = s.size();
    }
    void prescrambled(const PrescrambledText& t) {
        scrambleWritten();
        s += t.byPhase[scrambler->phase()];
        scrambler->skip(t.units);
        scrambled = s.size();
    }
    Sink& operator+=(std::string_view t) {
        s += t;
        return *this;
    }
    // Field names are valid UTF-8 without quotes, backslashes or control characters: in the save text
    // they stand as written.
    void key(std::string_view name) {
        if (ascii) {
            json::appendString(s, name);
            return;
        }
        s.push_back('"');
        s += name;
        s.push_back('"');
    }
    void string(std::string_view t) {
        if (ascii)
            json::appendString(s, t);
        else
            json::appendSaveString(s, t);
    }
};

// Value codecs, one overload per field type; declared first so that they can nest in any order.
void put(Sink& o, int v);
void put(Sink& o, double v);
void put(Sink& o, bool v);
void put(Sink& o, const std::optional<std::string>& v);
void put(Sink& o, const plat::DateTime& v);
void put(Sink& o, const std::vector<bool>& v);
template <class T>
void put(Sink& o, const std::vector<T>& v);
void put(Sink& o, const OrderedMap<礼包>& v);
void put(Sink& o, const 装备属性& v);
void put(Sink& o, const 装备技能属性& v);
void put(Sink& o, const 礼包& v);
void put(Sink& o, const 装备& v);
void put(Sink& o, const 角色& v);

bool get(Reader& r, int& v);
bool get(Reader& r, double& v);
bool get(Reader& r, bool& v);
bool get(Reader& r, std::optional<std::string>& v);
bool get(Reader& r, plat::DateTime& v);
bool get(Reader& r, std::vector<bool>& v);
template <class T>
bool get(Reader& r, std::vector<T>& v);
bool get(Reader& r, OrderedMap<礼包>& v);
bool get(Reader& r, 装备属性& v);
bool get(Reader& r, 装备技能属性& v);
bool get(Reader& r, 礼包& v);
bool get(Reader& r, 装备& v);
bool get(Reader& r, 角色& v);
bool get(Reader& r, 基础& v);

template <class T>
struct Field {
    std::string_view name;
    bool saved;                      // false: read but never written
    void (*write)(Sink&, const T&);  // the value only; the key is written by the caller
    bool (*read)(Reader&, T&);       // into the field as it stands
    bool (*readFresh)(Reader&, T&);  // into a construction default, then into the field
    void (*take)(T& dst, T& src);    // moves this field from src into dst
};

template <class T, auto M>
constexpr Field<T> field(std::string_view name, bool saved = true) {
    return {name,
            saved,
            [](Sink& o, const T& v) { put(o, v.*M); },
            [](Reader& r, T& v) { return get(r, v.*M); },
            [](Reader& r, T& v) {
                auto fresh = T{}.*M;
                if (!get(r, fresh)) return false;
                v.*M = std::move(fresh);
                return true;
            },
            [](T& dst, T& src) { dst.*M = std::move(src.*M); }};
}

#define F(T, m) field<T, &T::m>(#m)

// ---- the field tables: declaration order is key order ----

constexpr Field<装备属性> k装备属性[] = {F(装备属性, 词汇类型), F(装备属性, 属性数值)};

constexpr Field<装备技能属性> k装备技能属性[] = {F(装备技能属性, 技能ID), F(装备技能属性, 技能属性等级)};

constexpr Field<礼包> k礼包[] = {F(礼包, 是否领取), F(礼包, 广告领取)};

constexpr Field<装备> k装备[] = {
    F(装备, 装备名称), F(装备, 装备图标),     F(装备, 装备等级), F(装备, 装备品质),
    F(装备, 是否装备), F(装备, 装备强化等级), F(装备, 装备属性), F(装备, 装备技能属性),
};

constexpr Field<角色> k角色[] = {
    F(角色, 名字),           F(角色, ID),
    F(角色, 当前升级),       F(角色, 升级次数),
    F(角色, 等级),           F(角色, 攻击力),
    F(角色, 基础攻击速度),   F(角色, 攻击速度),
    F(角色, 攻击速度成长),   F(角色, 攻击速度经验),
    F(角色, 攻击力等级),     F(角色, 攻击速度等级),
    F(角色, 成长值),         F(角色, 技能一),
    F(角色, 技能二),         F(角色, 技能三),
    F(角色, 技能一等级),     F(角色, 技能二等级),
    F(角色, 技能三等级),     F(角色, 技能一更换次数),
    F(角色, 技能二更换次数), F(角色, 技能三更换次数),
    F(角色, 是否上阵),       F(角色, 是否锁定),
};

constexpr Field<基础> k基础[] = {
    F(基础, 存档时间),
    F(基础, 广告时间),
    F(基础, 离线奖励获取时间),
    F(基础, 广告冷却时间),
    F(基础, 金币),
    F(基础, 钻石),
    F(基础, 清源之气),
    F(基础, 技能丹),
    F(基础, 历战副本进入次数),
    F(基础, 历战副本最大通关),
    F(基础, 钻石广告观看次数),
    F(基础, 钻石广告累计观看次数),
    F(基础, 离线奖励广告观看次数),
    F(基础, 英雄广告观看次数),
    F(基础, 装备广告观看次数),
    F(基础, 技能自选书是否购买),
    F(基础, 技能自选书),
    F(基础, 招募等级),
    F(基础, 宝箱等级),
    F(基础, 游戏礼包),
    F(基础, 炼丹等级),
    F(基础, 炼丹经验值),
    F(基础, 潜力丹),
    F(基础, 中级潜力丹),
    F(基础, 高级潜力丹),
    F(基础, 超级潜力丹),
    F(基础, 顶级潜力丹),
    F(基础, 攻击丹),
    F(基础, 疾风丹),
    F(基础, 中级疾风丹),
    F(基础, 高级疾风丹),
    F(基础, 角色技能等级上限),
    F(基础, 潜力丹制作材料),
    F(基础, 中级潜力丹制作材料),
    F(基础, 高级潜力丹制作材料),
    F(基础, 中级疾风丹制作材料),
    F(基础, 高级疾风丹制作材料),
    F(基础, 超级潜力丹制作材料),
    F(基础, 顶级潜力丹制作材料),
    F(基础, 攻击丹制作材料),
    F(基础, 兽肉),
    F(基础, 魂晶),
    F(基础, 精魄),
    F(基础, 装备强化石),
    F(基础, 装备点化石),
    F(基础, 梦境副本进入次数),
    F(基础, 梦境副本是否通关),
    F(基础, 关卡),
    F(基础, 通关最大关卡数),
    F(基础, 轮回所需关卡),
    F(基础, BOSS图像),
    F(基础, BOSS血条),
    F(基础, 周目),
    F(基础, 伤害减免),
    F(基础, BOSS减伤),
    F(基础, 金币减少),
    F(基础, BOSS易伤),
    F(基础, 限制时间),
    F(基础, 背景音乐是否开启),
    F(基础, 背景音效是否开启),
    F(基础, 低损耗模式),
    F(基础, 背景音乐大小),
    F(基础, 背景音效大小),
    F(基础, 过关提示关闭),
    F(基础, 凡品混沌之气),
    F(基础, 灵品混沌之气),
    F(基础, 圣品混沌之气),
    F(基础, 仙品混沌之气),
    F(基础, 神品混沌之气),
    F(基础, 混沌之气),
    F(基础, 新手教程),
    F(基础, 凡品聚灵阵等级),
    F(基础, 灵品聚灵阵等级),
    F(基础, 圣品聚灵阵等级),
    F(基础, 仙品聚灵阵等级),
    F(基础, 神品聚灵阵等级),
    F(基础, 混沌聚灵阵等级),
    F(基础, BOSS最大血量),
    F(基础, BOSS当前血量),
    F(基础, 角色),
    F(基础, 已装备),
    F(基础, 武器),
    F(基础, 衣服),
    F(基础, 裤子),
    F(基础, 鞋子),
    F(基础, 手套),
    F(基础, 一点九版本更新),
    F(基础, 灵魂加成数组),
    F(基础, 礼包),
    F(基础, 奇物石),
    F(基础, 奇物),
    F(基础, 绑定账号),
    field<基础, &基础::绑定密码>("绑定密码", false),  // lives in the credential store
};

#undef F

// ---- objects ----

// The `"key":` text of each field, in both forms, made once per type.
template <class T>
const std::vector<std::string>& keyTexts(std::span<const Field<T>> fields, bool ascii) {
    auto make = [&](bool a) {
        std::vector<std::string> texts;
        for (const auto& f : fields) {
            json::Out o(f.name.size() * 6 + 3);
            Sink sink{o, a};
            sink.key(f.name);
            sink.push_back(':');
            texts.push_back(o.take());
        }
        return texts;
    };
    static const std::vector<std::string> asciiTexts = make(true);
    static const std::vector<std::string> saveTexts = make(false);
    return ascii ? asciiTexts : saveTexts;
}

// The same save-text keys scrambled ahead for `key`, made once per type and thread for the key in use.
template <class T>
const std::vector<PrescrambledText>& scrambledKeyTexts(std::span<const Field<T>> fields, const SaveKey& key,
                                                       bool& ok) {
    thread_local std::vector<PrescrambledText> texts;
    thread_local SaveKey madeFor{};
    thread_local bool madeOk = false;
    if (texts.empty() || madeFor != key) {
        const auto& plain = keyTexts(fields, false);
        texts.assign(plain.size(), {});
        madeOk = true;
        for (size_t i = 0; i < plain.size(); ++i) madeOk = prescramble(plain[i], key, texts[i]) && madeOk;
        madeFor = key;
    }
    ok = ok && madeOk;
    return texts;
}

template <class T>
void putObject(Sink& o, const T& v, std::span<const Field<T>> fields) {
    const auto& keys = keyTexts(fields, o.ascii);
    const std::vector<PrescrambledText>* pre =
        o.scrambler ? &scrambledKeyTexts(fields, o.scrambler->key(), o.scrambleOk) : nullptr;
    o.push_back('{');
    bool first = true;
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto& f = fields[i];
        if (!f.saved) continue;
        if (!first) o.push_back(',');
        first = false;
        if (pre)
            o.prescrambled((*pre)[i]);
        else
            o += keys[i];
        f.write(o, v);
    }
    o.push_back('}');
}

// Keys normally come in declaration order, so the field after the last one found is tried first.
template <class T>
const Field<T>* findField(std::span<const Field<T>> fields, std::string_view key, size_t& cursor) {
    if (cursor < fields.size() && fields[cursor].name == key) return &fields[cursor++];
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == key) {
            cursor = i + 1;
            return &fields[i];
        }
    return nullptr;
}

template <class T>
bool getObject(Reader& r, T& v, std::span<const Field<T>> fields) {
    if (!r.beginObject()) return false;
    std::string_view key;
    size_t cursor = 0;
    while (r.nextKey(key)) {
        const Field<T>* f = findField(fields, key, cursor);
        if (!f) {
            if (!r.skipValue()) return false;
            continue;
        }
        if (!f->read(r, v)) {
            r.addContext(f->name);
            return false;
        }
    }
    return r.ok();
}

// ---- values ----

void put(Sink& o, int v) {
    json::appendInt(o.s, v);
}
void put(Sink& o, double v) {
    json::appendDouble(o.s, v);
}
void put(Sink& o, bool v) {
    o += v ? "true" : "false";
}
void put(Sink& o, const std::optional<std::string>& v) {
    if (v)
        o.string(*v);
    else
        o += "null";
}
void put(Sink& o, const plat::DateTime& v) {
    json::appendDate(o.s, v);
}
void put(Sink& o, const std::vector<bool>& v) {
    o.push_back('[');
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) o.push_back(',');
        put(o, bool(v[i]));
    }
    o.push_back(']');
}
template <class T>
void put(Sink& o, const std::vector<T>& v) {
    o.push_back('[');
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) o.push_back(',');
        put(o, v[i]);
    }
    o.push_back(']');
}
void put(Sink& o, const OrderedMap<礼包>& v) {
    o.push_back('{');
    bool first = true;
    for (const auto& [key, pack] : v) {
        if (!first) o.push_back(',');
        first = false;
        o.string(key);
        o.push_back(':');
        put(o, pack);
    }
    o.push_back('}');
}
void put(Sink& o, const 装备属性& v) {
    putObject<装备属性>(o, v, k装备属性);
}
void put(Sink& o, const 装备技能属性& v) {
    putObject<装备技能属性>(o, v, k装备技能属性);
}
void put(Sink& o, const 礼包& v) {
    putObject<礼包>(o, v, k礼包);
}
void put(Sink& o, const 装备& v) {
    putObject<装备>(o, v, k装备);
}
void put(Sink& o, const 角色& v) {
    putObject<角色>(o, v, k角色);
}

bool get(Reader& r, int& v) {
    return r.readInt(v);
}
bool get(Reader& r, double& v) {
    return r.readDouble(v);
}
bool get(Reader& r, bool& v) {
    return r.readBool(v);
}
bool get(Reader& r, std::optional<std::string>& v) {
    if (r.takeNull()) {
        v.reset();
        return true;
    }
    std::string s;
    if (!r.readString(s)) return false;
    v = std::move(s);
    return true;
}
bool get(Reader& r, plat::DateTime& v) {
    return r.readDate(v);
}

// A null list keeps its construction default, as a missing key does: no rule of the game expects a
// list that is not there.
template <class V, class ReadOne>
bool getArray(Reader& r, V& v, ReadOne readOne) {
    if (r.takeNull()) return true;
    if (!r.beginArray()) return false;
    V fresh;
    while (r.nextElement()) {
        if (!readOne(fresh)) {
            // g++ 12 at -O3 takes the insert of "[" + std::string&& for an overlapping copy.
            IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
            r.addContext("[" + std::to_string(fresh.size()) + "]");
            IDLE_GCC_FALSE_WARNING_END
            return false;
        }
    }
    if (!r.ok()) return false;
    v = std::move(fresh);
    return true;
}

bool get(Reader& r, std::vector<bool>& v) {
    return getArray(r, v, [&](std::vector<bool>& out) {
        bool b;
        if (!r.readBool(b)) return false;
        out.push_back(b);
        return true;
    });
}
template <class T>
bool get(Reader& r, std::vector<T>& v) {
    return getArray(r, v, [&](std::vector<T>& out) {
        T e{};
        if (!get(r, e)) return false;
        out.push_back(std::move(e));
        return true;
    });
}
bool get(Reader& r, OrderedMap<礼包>& v) {
    if (r.takeNull()) return true;
    if (!r.beginObject()) return false;
    OrderedMap<礼包> fresh;
    std::string_view key;
    while (r.nextKey(key)) {
        // Keyed as it will be written: two names that differ only in bytes that are not UTF-8 are one
        // pack after a save, so they are one pack from the first read on.
        std::string k = plat::utf8::wellFormed(key);
        礼包 pack;
        if (!get(r, pack)) {
            r.addContext("[" + k + "]");
            return false;
        }
        fresh[k] = pack;  // a repeated key keeps its first place and its last value
    }
    if (!r.ok()) return false;
    v = std::move(fresh);
    return true;
}
bool get(Reader& r, 装备属性& v) {
    return getObject<装备属性>(r, v, k装备属性);
}
bool get(Reader& r, 装备技能属性& v) {
    return getObject<装备技能属性>(r, v, k装备技能属性);
}
bool get(Reader& r, 礼包& v) {
    return getObject<礼包>(r, v, k礼包);
}
bool get(Reader& r, 装备& v) {
    return getObject<装备>(r, v, k装备);
}
bool get(Reader& r, 角色& v) {
    return getObject<角色>(r, v, k角色);
}
bool get(Reader& r, 基础& v) {
    return getObject<基础>(r, v, k基础);
}

}  // namespace

namespace {
size_t expectedSize(const 基础& r) {
    return 4096 + 900 * r.角色.size() +
           1200 * (r.武器.size() + r.衣服.size() + r.裤子.size() + r.鞋子.size() + r.手套.size());
}

std::string writeRecord(const 基础& r, bool ascii) {
    json::Out text(expectedSize(r));
    Sink o{text, ascii};
    putObject<基础>(o, r, k基础);
    return text.take();
}
}  // namespace

bool scrambledSaveJson(const 基础& r, const SaveKey& key, std::string& out) {
    json::Out text(std::move(out), expectedSize(r));
    AsciiKeyScrambler scrambler(key);
    Sink o{text, false, &scrambler};
    putObject<基础>(o, r, k基础);
    o.scrambleWritten();
    out = text.take();
    return o.scrambleOk;
}

std::string recordJson(const 基础& r) {
    return writeRecord(r, true);
}

std::string saveJson(const 基础& r) {
    return writeRecord(r, false);
}

bool parseRecordJson(std::string_view text, 基础& out, std::string* error) {
    Reader reader(text);
    基础 fresh;
    if (get(reader, fresh) && reader.atEnd()) {
        out = std::move(fresh);
        return true;
    }
    if (error) *error = reader.error();
    return false;
}

bool setRecordField(基础& r, std::string_view key, std::string_view jsonValue, std::string* error) {
    auto refuse = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    const Field<基础>* f = nullptr;
    for (const auto& c : k基础)
        if (c.name == key) f = &c;
    if (!f) return refuse("unknown field \"" + std::string(key) + "\"");

    // Work on a copy so that a refused value leaves the record as it was; only this field moves back.
    基础 candidate = r;
    Reader reader(jsonValue);
    if (!f->readFresh(reader, candidate) || !reader.atEnd()) {
        reader.addContext(f->name);
        return refuse(reader.error());
    }
    if (candidate.角色.empty()) return refuse("角色: the roster must keep the main hero");
    padArrays(candidate);
    if (std::string problem = indexProblem(candidate); !problem.empty()) return refuse(problem);
    f->take(r, candidate);
    return true;
}

std::vector<std::string_view> recordFieldNames() {
    std::vector<std::string_view> names;
    for (const auto& f : k基础) names.push_back(f.name);
    return names;
}

}  // namespace game
