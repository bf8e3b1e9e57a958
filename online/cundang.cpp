#include "online/cundang.h"

#include "online/cloud_protocol.h"
#include "online/save_compare_panel.h"
#include "online/screen_style.h"
#include "online/time_rules.h"
#include "platform/credential_store.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "state/game_config.h"
#include "state/record.h"
#include "state/record_json.h"
#include "state/registries.h"
#include "state/save_codec.h"
#include "state/save_generations.h"
#include "state/savs.h"

namespace game {

namespace {

namespace ui = plat::ui;

// 核对 is a download whose copy is only compared, before an upload replaces it.
enum 请求 { k注册 = 0, k登录 = 1, k上传 = 2, k下载 = 3, k核对 = 4 };
constexpr const char* k请求名[] = {"register", "login", "upload", "download", "check before upload"};

const std::string kEmpty;
constexpr const char* k上传成功 = "上传成功！";
constexpr const char* k上传失败 = "上传失败";

plat::InputField& 输入框(plat::Node& parent, const std::string& name, plat::Rect r, const char* placeholder,
                         int limit, bool password) {
    plat::Node& n = ui::panel(parent, name, r, ui::palette::kPanelLight);
    n.addDisplayGroup();  // switched off while an account is bound
    plat::InputField& f = n.addInputField();
    f.setPlaceholder(placeholder);
    f.setCharacterLimit(limit);
    f.setPassword(password);
    return f;
}

// What a worker makes of the whole reply. Runs on the worker: touches the mailbox only.
void 处理回复(cundang::信箱& box, int kind, const plat::TcpResult& res, const std::string& account,
              const std::string& password) {
    std::lock_guard lock(box.mutex);
    box.完成 = true;
    box.有信.store(true, std::memory_order_release);
    if (!res.ok) {
        // Never the request or the reply: they carry the password.
        box.日志 = std::string("cloud save ") + k请求名[kind] + " failed: " + res.error;
        return;
    }
    switch (kind) {
        case k注册:
            if (auto rest = 云存档::去掉开头(res.reply, "注册"))
                box.注册接收信息文本 = *rest;
            else
                box.日志 = "cloud save register: unexpected reply";
            return;
        case k登录:
            if (auto rest = 云存档::去掉开头(res.reply, "登录")) {
                if (*rest == "登陆成功") {
                    box.新绑定.emplace(account, password);
                    box.注册接收信息文本 = "登陆成功!";
                } else {
                    box.注册接收信息文本 = *rest;
                }
            } else {
                box.日志 = "cloud save login: unexpected reply";
            }
            return;
        case k上传:
            if (auto rest = 云存档::去掉开头(res.reply, "上传")) {
                // The reply repeats the operation word; the player reads what happened to the upload.
                box.上传是否成功 = *rest == "上传成功";
                box.注册接收信息文本 = box.上传是否成功 ? k上传成功
                                       : rest->empty()  ? std::string(k上传失败)
                                                        : std::string(k上传失败) + "：" + *rest;
            } else {
                box.日志 = "cloud save upload: unexpected reply";
            }
            return;
        case k核对:
            // No copy yet, or one that cannot be read: nothing ahead to lose, the upload goes on.
            box.云端核对 = 云存档::下载内容(res.reply).value_or(std::string());
            return;
        default:
            if (auto save = 云存档::下载内容(res.reply)) {
                box.下载的存档 = std::move(*save);
            } else {
                box.日志 = "cloud save download: reply without its framing";
                box.注册接收信息文本 = "下载失败-102";
            }
            return;
    }
}

}  // namespace

cundang& cundang::创建(plat::Node& 背景) {
    plat::Node& root = ui::box(背景, "cundang", {0, 0, 0, 0});
    cundang& p = root.addComponent<cundang>();
    plat::Node& shade = ui::modal(root, "面板");
    shade.setActive(false);
    p.面板 = &shade;
    plat::Node& card = ui::panel(shade, "卡片", {60, 280, 960, 1360}, k卡片色);
    ui::panel(card, "标题底", {0, 0, 960, 120}, ui::palette::kPanelLight);
    ui::label(card, "标题", {0, 20, 960, 80}, "云存档", 52, ui::palette::kGold);
    p.注册提示文本 =
        ui::label(card, "注册提示文本", {40, 140, 880, 70}, "", 34, ui::palette::kTextDim).text();
    // The fields a fingertip tall and a finger's gap apart, the buttons below likewise, on a 9:16 phone
    // too, where the canvas gets no extra height.
    ui::label(card, "账号标签", {40, 232, 160, 128}, "账号", 36, ui::palette::kText, plat::Align::Left);
    p.账号物体 = &输入框(card, "账号物体", {200, 232, 720, 128}, "请输入账号", 20, false);
    ui::label(card, "密码标签", {40, 386, 160, 128}, "密码", 36, ui::palette::kText, plat::Align::Left);
    p.密码物体 = &输入框(card, "密码物体", {200, 386, 720, 128}, "请输入密码", 64, true);
    p.注册物体 =
        ui::button(
            card, "注册", {40, 548, 420, 110}, "注册", [&p] { p.注册(); }, ui::palette::kButtonAlt, 40)
            .button();
    p.登陆物体 = ui::button(
                     card, "登录", {500, 548, 420, 110}, "登录", [&p] { p.登录(); }, ui::palette::kButton, 40)
                     .button();
    p.上传次数 = ui::label(card, "上传次数", {40, 676, 420, 60}, "", 34).text();
    p.下载次数 = ui::label(card, "下载次数", {500, 676, 420, 60}, "", 34).text();
    ui::button(
        card, "上传", {40, 744, 420, 120}, "上传存档", [&p] { p.上传(); }, ui::palette::kButton, 40);
    ui::button(
        card, "下载", {500, 744, 420, 120}, "下载存档", [&p] { p.下载(); }, ui::palette::kButtonAlt, 40);
    p.文本提示文本 = ui::label(card, "文本提示文本", {40, 890, 880, 130}, "", 36, {255, 255, 0, 255}).text();
    ui::label(card, "说明", {40, 1030, 880, 120},
              "注册并登录后绑定账号，即可把存档上传到云端；\n每日可上传、下载各3次，下载会覆盖本机存档。", 28,
              ui::palette::kTextDim);
    ui::button(
        card, "关闭", {330, 1200, 300, 110}, "关闭", [&p] { p.关闭(); }, ui::palette::kDanger, 40);
    return p;
}

const std::string& cundang::账号() const {
    return 账号物体 ? 账号物体->text() : kEmpty;
}

const std::string& cundang::密码() const {
    return 密码物体 ? 密码物体->text() : kEmpty;
}

void cundang::awake() {
    instance = this;
    UDPClientIP = GameConfig::current().saveServer;
}

void cundang::onDestroy() {
    if (instance == this) instance = nullptr;
    // A request still out finishes on its own: it holds the mailbox, and its exchange is bounded by the
    // timeouts (or cut short when the network shuts down).
}

void cundang::准备() {
    auto& s = engine().settings();
    if (!s.has(k上传次数)) s.set(k上传次数, k每日次数);
    if (!s.has(k下载次数)) s.set(k下载次数, k每日次数);
}

void cundang::start() {
    // The mailbox starts empty; a request sent before this first pass keeps its answer.
    准备();
    刷新UI();
}

void cundang::显示() {
    准备();
    面板->setActive(true);
    plat::Node& n = node();
    if (n.parent()) n.setSiblingIndex(int(n.parent()->children().size()) - 1);
    刷新UI();
}

void cundang::关闭() {
    面板->setActive(false);
}

void cundang::刷新UI() {
    auto& s = engine().settings();
    上传次数->setText("上传次数:" + std::to_string(s.get(k上传次数)));
    下载次数->setText("下载次数:" + std::to_string(s.get(k下载次数)));
    const 基础& r = *全局数据::数据;
    const bool bound = r.绑定账号.has_value();
    注册提示文本->setText(bound ? "已绑定账号:" + *r.绑定账号 : "当前未绑定账号,注册登陆后绑定");
    for (plat::InputField* f : {账号物体, 密码物体})
        if (auto* g = f->node().displayGroup()) g->setInteractable(!bound);
    登陆物体->setInteractable(!bound);
    注册物体->setInteractable(!bound);
}

void cundang::提示(const std::string& text) {
    文本提示文本->setText(text);
}

void cundang::注册() {
    if (请求中_) return;
    if (账号().empty() || 密码().empty()) return 提示("账号密码不能为空!");
    开始(云存档::注册请求(账号(), 密码()), 云存档::k回复上限, k注册);
}

void cundang::登录() {
    if (请求中_) return;
    if (账号().empty() || 密码().empty()) return 提示("账号密码不能为空!");
    开始(云存档::登录请求(账号(), 密码()), 云存档::k回复上限, k登录);
}

void cundang::上传() {
    if (请求中_) return;
    const 基础& r = *全局数据::数据;
    if (!r.绑定账号 || !r.绑定密码) return 提示("未绑定账号,上传失败!");
    if (engine().settings().get(k上传次数) <= 0) return 提示("今日上传次数不足!");
    // Built here, from the live record as the player taps: the worker never reads it, and the check of
    // the cloud's copy below does not change what goes up.
    待上传_ = saveJson(r);
    if (待上传_.size() > 云存档::k存档上限) {
        plat::log().warn("cloud save upload refused: the save is {} bytes, over {}", 待上传_.size(),
                         云存档::k存档上限);
        待上传_.clear();
        return 提示("存档过大,无法上传!");
    }
    // The cloud's copy first: one further ahead is not replaced without the player's word.
    开始(云存档::下载请求(*r.绑定账号, *r.绑定密码), 云存档::k下载上限, k核对);
}

void cundang::发送上传() {
    const 基础& r = *全局数据::数据;
    if (待上传_.empty()) return;
    if (!r.绑定账号 || !r.绑定密码) return 提示("未绑定账号,上传失败!");
    开始(云存档::上传请求(*r.绑定账号, *r.绑定密码, std::exchange(待上传_, {})), 云存档::k回复上限, k上传);
}

void cundang::核对上传(const std::string& cloudJson) {
    std::string why;
    std::shared_ptr<基础> cloud = cloudJson.empty() ? nullptr : loadRecordText(cloudJson, &why);
    std::shared_ptr<基础> local = cloud ? loadRecordText(待上传_, &why) : nullptr;
    if (!cloud || !local) return 发送上传();
    const 存档对比::内容 c = 替换说明(*local, "本机存档", *cloud, "云端", "上传", false);
    if (c.警告.empty()) return 发送上传();
    存档对比::打开(
        *面板, *cloud, *local, c, [this] { 发送上传(); },
        [this] {
            待上传_.clear();
            提示("已取消上传，云端存档未作更改。");
        });
}

void cundang::下载() {
    if (请求中_) return;
    const 基础& r = *全局数据::数据;
    if (!r.绑定账号 || !r.绑定密码) return 提示("未绑定账号,下载失败!");
    if (engine().settings().get(k下载次数) <= 0) return 提示("今日下载次数不足!");
    开始(云存档::下载请求(*r.绑定账号, *r.绑定密码), 云存档::k下载上限, k下载);
}

void cundang::开始(std::string request, size_t cap, int kind) {
    auto tcp = engine().services().tcp;
    if (!tcp) return;
    std::string account = kind == k登录 ? 账号() : std::string();
    std::string password = kind == k登录 ? 密码() : std::string();
    const std::string server = UDPClientIP;
    const int timeout = GameConfig::current().readTimeoutMs;
    {
        std::lock_guard lock(信箱_->mutex);
        信箱_->完成 = false;
    }
    std::shared_ptr<信箱> box = 信箱_;
    请求中_ = true;
    tcp->exchangeAsync(server, std::move(request), cap, timeout,
                       [kind, box, account = std::move(account), password = std::move(password)](
                           plat::TcpResult res) { 处理回复(*box, kind, res, account, password); });
    提示("");  // the answer to this request shows here
}

void cundang::update(float) {
    收信();
}

void cundang::对比下载(std::shared_ptr<基础> r) {
    const 基础& local = *全局数据::数据;
    const 存档对比::内容 c = 替换说明(*r, "云端存档", local, "本机", "下载", true);
    存档对比::打开(
        *面板, local, *r, c,
        [this, r] {
            auto& settings = engine().settings();
            if (安装下载(r)) {
                settings.set(k下载次数, settings.get(k下载次数) - 1);
                提示("下载成功");
            } else {
                提示("下载失败-102");
            }
            刷新UI();
        },
        [this] { 提示("已取消下载，本机存档未作更改。"); });
}

bool cundang::安装下载(const std::shared_ptr<基础>& r) {
    std::string why;
    // The record about to be replaced stays beside Save.data, so a wrong download can be undone by hand,
    // and among the earlier saves, so the player can undo it from the settings.
    const std::string before = encodeSave(*全局数据::数据);
    if (!engine().storage().replace(k替换前存档, before, &why)) {
        plat::log().error("downloaded save not installed: keeping the current one failed: {}", why);
        return false;
    }
    const auto now = plat::DateTime::fromUnixMillis(engine().clock().nowUnixMillis());
    if (!SaveGenerations(engine().storage()).take(before, now, true, &why))
        plat::log().warn("the record a download replaced is not among the earlier saves: {}", why);
    // On disk before it goes live: once the player reads "下载成功", a crash cannot bring the old record
    // back (the next autosave may be three seconds away).
    if (!写入存档(engine().storage(), *r, &why)) {
        plat::log().error("downloaded save not installed: writing {} failed: {}", k存档文件, why);
        return false;
    }
    全局数据::数据 = r;
    if (savs::instance) savs::instance->jichu = r;
    同步绑定密码(*r, engine().credentials());
    if (选中的角色::数组下标 >= int(r->角色.size())) 选中的角色::数组下标 = 0;
    plat::log().info("downloaded save installed; the one it replaced is in {}", k替换前存档);
    return true;
}

void cundang::收信() {
    // Mostly nothing came.
    if (!信箱_->有信.load(std::memory_order_acquire)) return;
    std::string message, logLine;
    bool uploaded = false, done = false;
    std::optional<std::string> downloaded, cloudCheck;
    std::optional<std::pair<std::string, std::string>> binding;
    {
        std::lock_guard lock(信箱_->mutex);
        信箱_->有信.store(false, std::memory_order_relaxed);
        message = std::exchange(信箱_->注册接收信息文本, {});
        uploaded = std::exchange(信箱_->上传是否成功, false);
        downloaded = std::exchange(信箱_->下载的存档, std::nullopt);
        cloudCheck = std::exchange(信箱_->云端核对, std::nullopt);
        binding = std::exchange(信箱_->新绑定, std::nullopt);
        logLine = std::exchange(信箱_->日志, {});
        done = 信箱_->完成;
    }
    if (!logLine.empty()) plat::log().info("{}", logLine);
    // Before acting on the answer: acting may send the next request.
    if (done && 请求中_) 请求中_ = false;
    auto& settings = engine().settings();
    if (downloaded) {
        std::string why;
        if (std::shared_ptr<基础> r = loadRecordText(*downloaded, &why)) {
            对比下载(std::move(r));
        } else {
            plat::log().warn("downloaded save refused: {}", why);
            message = "下载失败-102";
        }
    }
    if (cloudCheck) 核对上传(*cloudCheck);
    if (binding) {
        基础& r = *全局数据::数据;
        r.绑定账号 = binding->first;
        if (!engine().credentials().put(binding->first, binding->second))
            plat::log().warn("the credential store refused the new binding's password");
        r.绑定密码 = binding->second;
    }
    if (!message.empty()) {
        提示(message);
        刷新UI();
    }
    if (uploaded) {
        settings.set(k上传次数, settings.get(k上传次数) - 1);
        刷新UI();
    }
}

}  // namespace game
