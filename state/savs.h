#pragma once
// The save component of the main scene: at creation it builds the skill catalogue and loads Save.data
// (or its backup Save.data1) into 全局数据::数据, or starts a new game; then it saves every 151 fixed
// steps. Every write is a crash-safe replace.
#include <memory>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/datetime.h"
#include "platform/ref.h"
#include "state/record.h"
#include "state/save_codec.h"

namespace plat {
class CredentialStore;
class Engine;
class Image;
class Storage;
}  // namespace plat

namespace game {

struct SaveGeneration;

inline constexpr std::string_view k存档文件 = "Save.data";
inline constexpr std::string_view k备份文件 = "Save.data1";

class savs : public plat::Component {
  public:
    static inline savs* instance = nullptr;

    std::shared_ptr<基础> jichu;  // the record loaded or created here: the same object as 全局数据::数据
    double 存档速度 = 0;          // seconds counted towards the next autosave
    std::string PATH;             // full path of Save.data
    SaveKey 秘钥{};
    plat::Ref<plat::Image> BOSS图像;  // the battle's boss picture, when the battle has one
    // Scripted runs faster than real time: while the simulation runs ahead of the wall clock, an
    // autosave is written at most once per this many wall milliseconds (the latest record, as soon as
    // the interval has passed), so a crash loses at most that much wall time. 0 writes every autosave.
    int64_t 落盘间隔毫秒 = 0;

    // A tip for the shared tip line, left when both save files were unreadable; the tip line shows it
    // once and clears it.
    static inline std::string 待显示提示;
    // While saving fails: why, for the notice that stays on screen until a save lands again.
    static inline std::string 存档失败提示;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onDestroy() override;

    // Encodes the live record and replaces Save.data; false (logged) when the write failed.
    bool 存档();
    // The same for the backup Save.data1.
    bool 备份存档();
    // Loads Save.data, else the backup; when neither holds a record, moves both aside and starts a new
    // game. The backup is written only after Save.data loaded.
    void 读取存档();
    void 新建存档();
    std::string 加密(std::string_view text) const { return scramble(text, 秘钥); }

  private:
    void 自动存档();
    void 刷新失败提示();
    void 保留一代(std::string_view bytes);
    void 启用(std::shared_ptr<基础> r);
    void 载入之后(bool textHadPassword);
    std::string 另存(std::string_view file);
    bool 推迟落盘() const;

    bool 待落盘_ = false;   // an autosave was put off and the record has not been written since
    int64_t 落盘墙钟_ = 0;  // wall milliseconds at the last write of Save.data
    double 落盘模拟_ = 0;   // simulated seconds at the same moment
    std::string 存档字节_;  // the last autosave's bytes; its buffer is written over by the next one

    // An unreadable file that could not be moved aside: kept as it is, never written over.
    bool 保留存档_ = false;
    bool 保留备份_ = false;
    // Autosaves that failed in a row, and autosave turns still to skip before the next try: a disk that
    // stays full is tried less and less often (at most every 16 turns, about 48 s).
    int 连续失败_ = 0;
    int 跳过轮数_ = 0;
    plat::NodeRef 失败提示节点_;
    std::string 显示中的失败提示_;
};

// The notice text for a save that failed with `err` (an errno), in the player's words.
std::string 存档失败说明(int err);

// Encodes the record and replaces Save.data in the storage directory: the one path for every other
// writer of the save file (quit, dream screens).
bool 写入存档(plat::Storage& storage, const 基础& r, std::string* error = nullptr);

// Makes save-file bytes from elsewhere (an earlier save, an imported text) the saved game: they must
// decode and pass the checks exactly as Save.data does on load; then the live record is first kept as a
// generation of its own (so the step can be undone), the bytes replace Save.data and their record
// becomes the live one. False, with the reason for the log, when the bytes hold no record or a write
// fails; nothing changes then. The caller reloads the main scene so that every screen shows it.
bool 换上存档(plat::Engine& engine, std::string_view bytes, std::string* error = nullptr);

// Makes a generation the saved game: the live record is first kept as a generation of its own (so the
// step can be undone), then the generation's record replaces Save.data and becomes the live record.
// False, with the reason for the log, when the generation is damaged or cannot be written; nothing
// changes then. The caller reloads the main scene so that every screen shows the restored record.
bool 恢复存档备份(plat::Engine& engine, const SaveGeneration& g, std::string* error = nullptr);

// A password carried by a loaded or downloaded text moves into the credential store for 绑定账号, and
// the field is then filled from the store. True when the text carried one and it is now stored (the
// files that still hold it should be rewritten).
bool 同步绑定密码(基础& r, plat::CredentialStore& store);

}  // namespace game
