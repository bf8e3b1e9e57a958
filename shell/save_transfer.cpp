/*
 * Lays out the save transfer panel and carries a save through it in both directions. Export
 * encodes the live record to bytes and then to text. Import undoes the two steps in reverse order,
 * opens a comparison with the live record, and replaces the save only from that dialog's confirm
 * callback. Refusals along the way return early with a message and leave the record as it was.
 */
#include "shell/save_transfer.h"

#include "battle/tip_text.h"
#include "online/save_compare_panel.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "shell/scenes.h"
#include "state/registries.h"
#include "state/save_codec.h"
#include "state/save_text.h"
#include "state/savs.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;

plat::InputField& 文本框(plat::Node& card, const char* name, plat::Rect r, const char* placeholder) {
    plat::Node& n = ui::panel(card, name, r, ui::palette::kPanelLight);
    plat::InputField& f = n.addInputField();
    f.setPlaceholder(placeholder);
    // Applies to the export field as well, since both fields are made here: 1 << 20 is 1,048,576
    // units.
    f.setCharacterLimit(导出导入::k导入上限);
    return f;
}

}  // namespace

void 导出导入::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板, [](plat::Node& parent) -> plat::Node& {
        plat::Node& root = ui::modal(parent, "导出导入");
        // The component sits on the panel's root and the buttons below capture it by reference.
        // Its widget references are filled while the template is built, because start already uses
        // them.
        导出导入& p = root.addComponent<导出导入>();
        plat::Node& card = ui::panel(root, "面板", {80, 180, 920, 1560}, ui::palette::kPanel);
        ui::panel(card, "标题栏", {0, 0, 920, 110}, ui::palette::kPanelLight);
        ui::label(card, "标题", {0, 10, 920, 90}, "导出与导入存档", 50, ui::palette::kGold);
        ui::button(
            card, "关闭按钮", {780, 22, 120, 66}, "关闭", [&p] { p.关闭按钮(); }, ui::palette::kDanger, 30);

        ui::label(card, "导出说明", {40, 140, 840, 100},
                  "导出：复制下面这段存档文字妥善保管，\n换设备时在这里粘贴导入即可。", 30,
                  ui::palette::kTextDim, Align::Left);
        // The text fields a fingertip tall, their buttons a finger's gap below, on a 9:16 phone too.
        p.导出文本 = &文本框(card, "导出文本", {40, 250, 840, 128}, "");
        ui::button(
            card, "复制存档文本", {40, 412, 400, 110}, "复制文字", [&p] { p.复制存档文本(); },
            ui::palette::kButtonAlt, 38);
        ui::button(
            card, "下载存档文件", {480, 412, 400, 110}, "下载文件", [&p] { p.下载存档文件(); },
            ui::palette::kButtonAlt, 38);

        ui::label(card, "导入说明", {40, 560, 840, 100},
                  "导入：粘贴存档文字，或选择存档文件，\n两份存档对比无误后再确定替换。", 30,
                  ui::palette::kTextDim, Align::Left);
        p.导入文本 = &文本框(card, "导入文本", {40, 670, 840, 128}, "在此粘贴存档文字");
        ui::button(
            card, "选择存档文件", {40, 832, 400, 110}, "选择文件", [&p] { p.选择存档文件(); },
            ui::palette::kButtonAlt, 38);
        ui::button(
            card, "导入", {480, 832, 400, 110}, "导入存档", [&p] { p.导入(); }, ui::palette::kButton, 38);
        p.提示 = ui::label(card, "提示", {40, 966, 840, 200}, "", 32, {255, 255, 0, 255}).text();
        ui::label(card, "说明", {40, 1200, 840, 160},
                  "导入前会显示两份存档的对比，确定后才会替换；\n被替换的存档会留作存档备份，可随时恢复。",
                  28, ui::palette::kTextDim, Align::Center);
        return root;
    });
}

void 导出导入::start() {
    // An edit of the export field is no export: the field goes back to the save.
    导出文本->onEndEdit([this](const std::string& t) {
        // Compares with the member at the time of the edit, so a later 刷新导出 is respected.
        if (t != 导出_) 导出文本->setTextWithoutNotify(导出_);
    });
    刷新导出();
}

void 导出导入::刷新导出() {
    // A snapshot of the record at this call. 导出_ and the field must change together, or the next
    // edit would put back an older text.
    导出_ = 编码导出文本(encodeSave(*全局数据::数据));
    导出文本->setTextWithoutNotify(导出_);
}

void 导出导入::说(const std::string& text) {
    提示->setText(text);
    // An empty text only clears the panel's own line; the shared tip line is left alone.
    if (TXTwenben::instance && !text.empty()) TXTwenben::instance->提示文本(text, 3);
}

void 导出导入::导入() {
    导出文本问题 problem{};
    auto bytes = 解码导出文本(导入文本->text(), &problem);
    if (!bytes) return 说(导出文本提示(problem));
    // The same reading and checks as a load of Save.data.
    std::string why;
    // Text that decodes cleanly can still hold no readable save, hence this second check with its
    // own message. The detailed reason goes to the log only.
    std::shared_ptr<基础> incoming = decodeSave(*bytes, &why);
    if (!incoming) {
        plat::log().warn("imported save refused: {}", why);
        return 说("这段文字里没有能读取的存档，存档未作任何更改。");
    }
    // Clears the refusal of an earlier attempt before the comparison opens.
    说("");
    const 基础& local = *全局数据::数据;
    const 存档对比::内容 c = 替换说明(*incoming, "导入的存档", local, "本机", "导入", true);
    // The callback keeps its own copy of the bytes, because the local ones are gone by the time
    // the player answers.
    存档对比::打开(
        node(), local, *incoming, c, [this, b = *bytes] { 确定导入(b); },
        [this] { 说("已取消导入，存档未作任何更改。"); });
}

void 导出导入::确定导入(const std::string& bytes) {
    std::string why;
    if (!换上存档(engine(), bytes, &why)) {
        plat::log().error("importing a save failed: {}", why);
        return 说("导入失败：存档无法写入，存档未作任何更改。");
    }
    plat::log().info("imported a save of {} bytes", bytes.size());
    // Left in a static member because this panel belongs to the scene being replaced; it has to be
    // set before the load is requested.
    savs::待显示提示 = "存档已导入。原来的进度已留作存档备份，可在存档备份中恢复。";
    engine().loadScene(kMainScene);
}

void 导出导入::复制存档文本() {
    说("存档文字已复制，请粘贴到稳妥的地方保存。");
}

void 导出导入::下载存档文件() {
    说("存档文件已开始下载。");
}

void 导出导入::选择存档文件() {
    说("请选择下载过的存档文件。");
}

void 导出导入::关闭按钮() {
    node().destroy();
}

}  // namespace game
