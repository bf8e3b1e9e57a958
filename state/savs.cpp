#include "state/savs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/credential_store.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "state/game_config.h"
#include "state/registries.h"
#include "state/save_check.h"
#include "state/save_generations.h"
#include "state/save_sum.h"

namespace game {

namespace {

plat::DateTime now(plat::Engine& e) {
    return plat::DateTime::fromUnixMillis(e.clock().nowUnixMillis());
}

// Every write of Save.data reports here: a failure raises the notice, a success clears it.
bool 记录结果(plat::Storage& storage, bool ok) {
    savs::存档失败提示 = ok ? std::string() : 存档失败说明(storage.lastError());
    return ok;
}

}  // namespace

std::string 存档失败说明(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return "存档失败：存储空间已满，当前进度尚未保存。腾出空间后会自动再存。";
        case EROFS:
        case EACCES:
        case EPERM:
            return "存档失败：存档目录无法写入，当前进度尚未保存。恢复后会自动再存。";
        default:
            return "存档失败：写入存档出错，当前进度尚未保存。稍后会自动再试。";
    }
}

bool 写入存档(plat::Storage& storage, const 基础& r, std::string* error) {
    return 记录结果(storage, writeSaveFile(storage, encodeSave(r), error));
}

bool 换上存档(plat::Engine& engine, std::string_view bytes, std::string* error) {
    plat::Storage& storage = engine.storage();
    std::string why;
    auto incoming = decodeSave(bytes, &why);
    if (!incoming) {
        if (error) *error = "does not hold a record: " + why;
        return false;
    }
    if (全局数据::数据 &&
        !SaveGenerations(storage).take(encodeSave(*全局数据::数据), now(engine), true, error))
        return false;
    if (!记录结果(storage, writeSaveFile(storage, bytes, error))) return false;
    同步绑定密码(*incoming, engine.credentials());
    全局数据::数据 = incoming;
    if (savs::instance) savs::instance->jichu = incoming;
    return true;
}

bool 恢复存档备份(plat::Engine& engine, const SaveGeneration& g, std::string* error) {
    auto bytes = SaveGenerations(engine.storage()).read(g, error);
    return bytes && 换上存档(engine, *bytes, error);
}

bool 同步绑定密码(基础& r, plat::CredentialStore& store) {
    bool carried = false;
    if (r.绑定密码) {
        if (r.绑定账号 && !store.put(*r.绑定账号, *r.绑定密码)) {
            // Keep it in memory; the file's copy stays until the store takes it.
            plat::log().warn("credential store refused the bound account's password");
            return false;
        }
        carried = true;
    }
    r.绑定密码 = r.绑定账号 ? store.get(*r.绑定账号) : std::nullopt;
    return carried;
}

void savs::awake() {
    instance = this;
    auto& storage = engine().storage();
    storage.ensureDir();
    秘钥 = GameConfig::current().saveKey;
    PATH = storage.path(k存档文件);
    plat::log().info("{}", PATH);
    engine().loop().setTargetFps(60);
    落盘间隔毫秒 = GameConfig::current().durableIntervalMs;
    落盘墙钟_ = engine().wallMillis();
    落盘模拟_ = engine().loop().seconds();
    // A dream run crossing scenes keeps the catalogue it already has.
    if (!全局梦境副本::是否跨场景 || 全局技能::技能.empty()) 全局技能::技能初始化();

    if (storage.exists(k存档文件) || storage.exists(k备份文件)) {
        读取存档();
    } else {
        新建存档();
        plat::log().info("新建存档");
    }
    if (jichu->中级疾风丹 < 0) jichu->中级疾风丹 = 0;
}

void savs::start() {
    // The failure notice sits over every screen of the scene, above the tip line, until a save lands.
    plat::Node& parent = node().parent() ? *node().parent() : node();
    plat::Node& notice = parent.addChild("存档失败提示");
    notice.setRect({0, 40, 1080, 90});
    plat::Text& t = notice.addText();
    t.setFontSize(30);
    t.setColor({255, 96, 96, 255});
    notice.setActive(false);
    // Under the tip line, which stays the last thing drawn.
    if (plat::Node* tip = parent.find("文本提示文本"); tip && tip != &notice)
        notice.setSiblingIndex(tip->siblingIndex());
    失败提示节点_ = plat::NodeRef(&notice);
    刷新失败提示();

    // The web view has no screen to dim, so keeping it awake needs nothing here.
    if (全局梦境副本::是否跨场景) return;
    const 基础& r = *全局数据::数据;
    音频播放器 music = 声音::音乐 ? 声音::音乐 : 音频播放器{&engine().audio(), true};
    音频播放器 effects = 声音::音效 ? 声音::音效 : 音频播放器{&engine().audio(), false};
    if (!r.背景音乐是否开启) music.设置静音(true);
    if (!r.背景音效是否开启) effects.设置静音(true);
    music.设置音量(float(r.背景音乐大小));
    effects.设置音量(float(r.背景音效大小));
}

void savs::fixedUpdate() {
    if (存档速度 >= 3) {
        if (推迟落盘())
            待落盘_ = true;
        else if (跳过轮数_ > 0)
            --跳过轮数_;
        else
            自动存档();
        存档速度 = 0;
    } else {
        存档速度 += 0.02;
        if (待落盘_ && engine().wallMillis() - 落盘墙钟_ >= 落盘间隔毫秒) 存档();
    }
    // Other writers of Save.data (the dream screens, a download) raise and clear the notice too.
    if (显示中的失败提示_ != 存档失败提示) 刷新失败提示();
}

void savs::自动存档() {
    if (存档()) {
        if (连续失败_ > 0) plat::log().info("autosave works again after {} failed tries", 连续失败_);
        连续失败_ = 0;
        return;
    }
    ++连续失败_;
    跳过轮数_ = (1 << std::min(连续失败_, 4)) - 1;
    plat::log().warn("autosave failed {} times in a row; the next try in {} s", 连续失败_,
                     (跳过轮数_ + 1) * 151 / 50.0);
}

void savs::刷新失败提示() {
    显示中的失败提示_ = 存档失败提示;
    plat::Node* n = 失败提示节点_.get();
    if (!n) return;
    n->text()->setText(存档失败提示);
    n->setActive(!存档失败提示.empty());
}

void savs::保留一代(std::string_view bytes) {
    std::string why;
    SaveGenerations(engine().storage()).take(bytes, now(engine()), false, &why);
}

bool savs::推迟落盘() const {
    if (落盘间隔毫秒 <= 0) return false;
    // The real-time loop runs its steps up to a few frames either side of the wall clock: that is
    // not running ahead.
    constexpr double kSlackMs = 100;
    const int64_t wall = engine().wallMillis() - 落盘墙钟_;
    const double sim = (engine().loop().seconds() - 落盘模拟_) * 1000;
    return wall < 落盘间隔毫秒 && sim > double(wall) + kSlackMs;
}

void savs::onDestroy() {
    // Leaving the scene with an autosave put off: the progress is not left to the next write.
    if (待落盘_) 存档();
    if (instance == this) instance = nullptr;
}

bool savs::存档() {
    // Always the live record: a cloud download may have replaced it since this component loaded.
    jichu = 全局数据::数据;
    if (保留存档_) return false;
    if (落盘间隔毫秒 > 0) {
        // A failed write is tried again one interval later, not on every step.
        落盘墙钟_ = engine().wallMillis();
        落盘模拟_ = engine().loop().seconds();
    }
    std::string error;
    auto& storage = engine().storage();
    encodeSave(*jichu, 秘钥, 存档字节_);
    const std::string_view bytes = 存档字节_;
    const bool ok = 记录结果(storage, writeSaveFile(storage, bytes, &error));
    // With a wall interval a failed write is tried again an interval later; without one the
    // autosave's own back-off decides, never every step.
    待落盘_ = !ok && 落盘间隔毫秒 > 0;
    if (ok) {
        保留一代(bytes);
        return true;
    }
    plat::log().error("writing {} failed: {}", k存档文件, error);
    return false;
}

bool savs::备份存档() {
    jichu = 全局数据::数据;
    if (保留备份_) return false;
    std::string error;
    if (engine().storage().replace(k备份文件, encodeSave(*jichu, 秘钥), &error)) return true;
    plat::log().error("writing {} failed: {}", k备份文件, error);
    return false;
}

void savs::启用(std::shared_ptr<基础> r) {
    jichu = r;
    全局数据::数据 = std::move(r);
}

std::string savs::另存(std::string_view file) {
    plat::DateTime t = now(engine());
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".unreadable-%04d%02d%02d-%02d%02d%02d", t.year(), t.month(),
                  t.day(), t.hour(), t.minute(), t.second());
    std::string moved = engine().storage().moveAside(file, suffix);
    if (moved.empty())
        plat::log().error("could not move the unreadable {} aside", file);
    else
        plat::log().warn("unreadable {} kept as {}", file, moved);
    return moved;
}

void savs::读取存档() {
    auto& storage = engine().storage();
    std::string mainBytes;
    auto decode = [&](std::string_view file, std::string& why) -> std::shared_ptr<基础> {
        auto bytes = storage.read(file);
        if (!bytes) {
            why = "cannot be read";
            return nullptr;
        }
        // A main file that parses but is not what the game wrote must not reach the live record, nor
        // from there the backup, the only good copy left.
        if (file == k存档文件 && checkSaveFile(storage, *bytes) == SaveCheck::Differs) {
            why = "does not match the checksum in " + std::string(k存档校验文件);
            return nullptr;
        }
        auto r = decodeSave(*bytes, &why, 秘钥);
        if (r && file == k存档文件) mainBytes = std::move(*bytes);
        return r;
    };

    std::string why;
    bool mainExists = storage.exists(k存档文件);
    if (mainExists) {
        if (auto r = decode(k存档文件, why)) {
            bool hadPassword = r->绑定密码.has_value();
            启用(std::move(r));
            备份存档();
            保留一代(mainBytes);
            载入之后(hadPassword);
            return;
        }
        plat::log().warn("读取失败: {}: {}", k存档文件, why);
    }

    std::string backupWhy;
    if (storage.exists(k备份文件)) {
        if (auto r = decode(k备份文件, backupWhy)) {
            bool hadPassword = r->绑定密码.has_value();
            // The unreadable main file may hold newer progress: keep it beside the restored one.
            if (mainExists) {
                另存(k存档文件);
                待显示提示 = "存档已损坏，已从备份恢复，原存档已另存。";
            }
            启用(std::move(r));
            plat::log().info("restored {} from {}", k存档文件, k备份文件);
            存档();
            载入之后(hadPassword);
            return;
        }
        plat::log().warn("读取失败: {}: {}", k备份文件, backupWhy);
    }

    // Neither file holds a record: never overwrite them, keep each under a dated name. One that cannot be
    // moved is not written over for the rest of this run.
    if (mainExists && 另存(k存档文件).empty()) 保留存档_ = true;
    if (storage.exists(k备份文件) && 另存(k备份文件).empty()) 保留备份_ = true;

    // The newest earlier save that still checks out is better than starting over.
    SaveGenerations generations(storage);
    for (const SaveGeneration& g : generations.list()) {
        std::string gWhy;
        auto bytes = generations.read(g, &gWhy);
        auto r = bytes ? decodeSave(*bytes, &gWhy, 秘钥) : nullptr;
        if (!r) {
            plat::log().warn("读取失败: generation {}: {}", g.name, gWhy);
            continue;
        }
        启用(std::move(r));
        plat::log().warn("neither {} nor {} loads; restored the generation {}", k存档文件, k备份文件, g.name);
        待显示提示 = "存档已损坏，已从" + 备份时间文本(g.taken) + "的存档备份恢复，原文件已另存。";
        存档();
        备份存档();
        载入之后(false);
        return;
    }

    plat::log().error("no loadable save (main: {}; backup: {}); starting a new game",
                      mainExists ? why : "missing", backupWhy.empty() ? "missing" : backupWhy);
    待显示提示 = "存档无法读取，原文件已另存，已开始新游戏。";
    新建存档();
}

void savs::新建存档() {
    启用(std::make_shared<基础>(新建记录(now(engine()))));
    if (存档()) plat::log().info("存档成功");
    // Read the new file back as a load does: that grows 礼包 to 11 flags and writes the backup.
    std::string why;
    auto bytes = engine().storage().read(k存档文件);
    if (auto r = bytes ? decodeSave(*bytes, &why, 秘钥) : nullptr) {
        启用(std::move(r));
        备份存档();
    } else {
        // The write failed: play on with the record in memory, checked as a load would.
        plat::log().error("reading the new save back failed: {}", bytes ? why : "cannot be read");
        validateRecord(*jichu, nullptr);
    }
    载入之后(false);
}

void savs::载入之后(bool textHadPassword) {
    if (同步绑定密码(*jichu, engine().credentials()) && textHadPassword) {
        // Rewrite both files now that the password lives in the credential store only.
        存档();
        备份存档();
    }
    if (!全局梦境副本::是否跨场景 && BOSS图像) BOSS图像->setSprite(jichu->BOSS图像.value_or(""));
}

}  // namespace game
