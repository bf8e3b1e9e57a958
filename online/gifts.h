#pragma once
// One-off rewards. The gift-code page `CDKudp` redeems one of the eleven configured codes that this save
// has not used yet, entirely locally. The gift-pack page `libao` offers four named packs, each claimed
// once for free and once more through a rewarded video. Both pages exist only while open.
#include <array>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Button;
class InputField;
class Node;
class Text;
}  // namespace plat

namespace game {

struct 基础;
struct 礼包;

inline constexpr int k礼包数 = 4;
// The packs by claim id 1..4: name, free-claim tip (also the ad reward's tip) and ad kind.
struct 礼包定义 {
    const char* 名称;
    const char* 提示;
    int 广告ID;
};
inline constexpr std::array<礼包定义, k礼包数> k礼包{{
    {"新手礼包", "新手礼包领取成功！", 2},
    {"更新礼包一", "更新礼包一领取成功！", 3},
    {"BUG补偿礼包一", "BUG补偿礼包一领取成功！", 4},
    {"更新礼包二", "更新礼包二领取成功！", 5},
}};

// The goods of pack 1..4 (the same for the free claim and the ad claim).
void 礼包奖励(基础& r, int 领取ID);
// The claim id of an ad kind 2..5, or 0.
int 广告礼包(int 广告ID);

// The gift code the text matches (0..10), or -1; an empty or unset code never matches.
int 匹配礼包码(std::string_view text);
// Redeems code k: the goods and the used flag, or nothing when it was used. The message for the page.
std::string 领取礼包码(基础& r, int k);

class CDKudp : public plat::Component {
  public:
    static constexpr const char* k模板 = "CDKudp";

    plat::Ref<plat::InputField> 输入框;
    plat::Ref<plat::Text> 文本提示;

    static void 注册模板(plat::Engine& engine);
    static CDKudp& 创建(plat::Node& parent);

    void CDK领取();
    void 退出();
};

class libao : public plat::Component {
  public:
    static constexpr const char* k模板 = "libao";

    std::array<plat::Ref<plat::Button>, k礼包数> 按钮{};
    std::array<plat::Ref<plat::Text>, k礼包数> 按钮文本{};

    static void 注册模板(plat::Engine& engine);
    static libao& 创建(plat::Node& parent);

    void start() override;
    void UI更新();
    void 礼包领取(int 领取ID);
    void 退出();
};

}  // namespace game
