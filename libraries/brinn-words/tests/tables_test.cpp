// Checks the stored string tables: the source files and what the library embeds.
#include <brinn/words.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef BRINN_WORDS_TABLE_DIR
#error "BRINN_WORDS_TABLE_DIR must name the tables' source directory"
#endif

namespace {

// The order of the translation columns below.
const std::array<std::string, 9> kOtherTags = {"de", "es", "fr",      "it",     "pt",
                                               "ja", "ko", "zh-Hans", "zh-Hant"};
// Every tag that Words::load accepts; kOtherTags is this list without en, reordered to follow the
// Translation columns.
const std::array<std::string, 10> kAllTags = {"de", "en", "es", "fr",      "it",
                                              "ja", "ko", "pt", "zh-Hans", "zh-Hant"};

// A key and its expected text in each language of kOtherTags, at the same index.
struct Translation {
  std::string key;
  std::array<std::string, 9> texts;
};

// clang-format off
const std::vector<Translation> kLookedUp = {
    {"Shortcut",
     {"Kurzbefehl", "Atajo", "Raccourci", "Scorciatoia", "Atalho", "ショートカット", "단축키", "快捷键", "快速鍵"}},
    {"Hold or tap",
     {"Halten oder tippen", "Mantener o pulsar", "Maintenir ou appuyer", "Tieni premuto o premi", "Segurar ou tocar", "長押しまたは1回押す", "길게 누르기 또는 한 번 누르기", "按住或按一下", "按住或按一下"}},
    {"Confirm before cancelling",
     {"Vor dem Abbrechen bestätigen", "Confirmar antes de cancelar", "Confirmer avant d’annuler", "Conferma prima di annullare", "Confirmar antes de cancelar", "キャンセル前に確認する", "취소하기 전에 확인", "取消前先确认", "取消前先確認"}},
    {"Press Return after typing",
     {"Nach dem Tippen ↩ drücken", "Pulsar Retorno después de escribir", "Appuyer sur Retour après l’écriture", "Premi A capo dopo la scrittura", "Pressionar Return após digitar", "入力後にReturnキーを押す", "입력 후 Return 키 누르기", "输入后按下 Return 键", "輸入後按下 Return 鍵"}},
    {"Microphone",
     {"Mikrofon", "Micrófono", "Micro", "Microfono", "Microfone", "マイク", "마이크", "麦克风", "麥克風"}},
    {"Check for Updates",
     {"Nach Updates suchen", "Buscar actualizaciones", "Rechercher les mises à jour", "Verifica aggiornamenti", "Buscar Atualizações", "アップデートを確認", "업데이트 확인", "检查更新", "檢查更新項目"}},
    {"COPIED",
     {"KOPIERT", "COPIADO", "COPIÉ", "COPIATO", "COPIADO", "コピーしました", "복사됨", "已拷贝", "已拷貝"}},
    {"Waking the voice model…",
     {"Sprachmodell wird geweckt …", "Despertando el modelo de voz…", "Réveil du modèle vocal…", "Risveglio del modello vocale…", "Acordando o modelo de voz…", "音声モデルを起動中…", "음성 모델을 깨우는 중…", "正在唤醒语音模型…", "正在喚醒語音模型⋯"}},
    {"The download stopped. Check your connection.",
     {"Der Download wurde unterbrochen. Prüf deine Verbindung.", "La descarga se detuvo. Revisa tu conexión.", "Le téléchargement s’est arrêté. Vérifiez votre connexion.", "Il download si è interrotto. Controlla la connessione.", "O download parou. Verifique sua conexão.", "ダウンロードが止まりました。接続を確認してください。", "다운로드가 중단되었습니다. 연결을 확인하세요.", "下载已中断。请检查网络连接。", "下載已中斷。請檢查網路連線。"}},
    {"Plug one in, or pick one in Settings",
     {"Schließ eins an oder wähl eins in den Einstellungen", "Conecta uno o elige uno en Ajustes", "Branchez-en un, ou choisissez-en un dans les réglages", "Collegane uno o sceglilo nelle Impostazioni", "Conecte um ou escolha um nos Ajustes", "マイクを接続するか、設定で選んでください", "마이크를 연결하거나 설정에서 선택하세요", "请接上麦克风，或在设置中选择一个", "請接上麥克風，或在設定中選擇一個"}},
    {"Hi, I'm Wenu",
     {"Hallo, ich bin Wenu", "Hola, soy Wenu", "Salut, c’est Wenu", "Ciao, sono Wenu", "Oi, eu sou o Wenu", "こんにちは、Wenuです", "안녕하세요, Wenu입니다", "你好，我是 Wenu", "嗨，我是 Wenu"}},
    {"Talk. It types.",
     {"Sprich. Wenu tippt.", "Habla. Se escribe.", "Parlez. Ça s’écrit.", "Parla. Wenu scrive.", "Fale. O Wenu digita.", "話せば、文字になる。", "말하세요. 입력됩니다.", "开口说，它来打字。", "開口說，它來打字。"}},
    {"Voice model",
     {"Sprachmodell", "Modelo de voz", "Modèle vocal", "Modello vocale", "Modelo de voz", "音声モデル", "음성 모델", "语音模型", "語音模型"}},
    {"Try it",
     {"Probier es aus", "Pruébalo", "Essayez", "Provalo", "Experimente", "試してみましょう", "사용해 보기", "试一试", "試試看"}},
    {"Hold %@ to talk, or tap it to start and stop",
     {"Halte %@ zum Sprechen, oder tipp einmal zum Starten und Stoppen", "Mantén %@ para hablar, o púlsala una vez para empezar y parar", "Maintenez %@ pour parler, ou appuyez une fois pour démarrer puis arrêter", "Tieni premuto %@ per parlare, o premilo una volta per avviare e fermare", "Segure %@ para falar, ou toque uma vez para começar e parar", "%@を押したまま話すか、1回押して開始・もう1回で停止", "%@ 키를 누른 채 말하거나, 한 번 눌러 시작하고 다시 눌러 멈추세요", "按住 %@ 说话，或按一下开始、再按一下停止", "按住 %@ 說話，或按一下開始、再按一下停止"}},
    {"Not saved: %@",
     {"Nicht gespeichert: %@", "No se ha guardado: %@", "Non enregistré\u00a0: %@", "Non salvato: %@", "Não salvo: %@", "保存できませんでした：%@", "저장하지 못했습니다: %@", "未保存：%@", "未儲存：%@"}},
    {"History not erased: %@",
     {"Verlauf nicht gelöscht: %@", "No se ha borrado el historial: %@", "Historique non effacé\u00a0: %@", "Cronologia non cancellata: %@", "Histórico não apagado: %@", "履歴を消去できませんでした：%@", "기록을 지우지 못했습니다: %@", "历史记录未清除：%@", "歷史記錄未清除：%@"}},
};
// clang-format on

// Texts that the window looks up but that no table holds.
const std::vector<std::string> kNoKeys = {
    "Wenu is not running",
    "Hold to talk",
    "Tap to start and stop",
    "Paragraphs",
    "Keep history",
    "Mute sounds",
    "Indicator",
    "System default",
    "Settings",
    "History",
    "Search",
    "No dictations yet",
    "Ready, offline.",
    "Downloading voice model\u2026",
    "Hold a key, say what you want to write, let go: your words land where your cursor is.",
    "You're all set!",
    "Done",
    "Later",
};

// A file that cannot be opened reads as an empty string, which FilesAreInTheirStoredForm then
// rejects.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tag "de" gives <dir>/de.json. The path has no bundle part, and these files are compared with the
// "wenu" bundle.
std::string source_path(const std::string& tag) {
  return std::string(BRINN_WORDS_TABLE_DIR) + "/" + tag + ".json";
}

std::set<std::string> keys_of(const brinn::Words& w) {
  std::set<std::string> keys;
  for (const auto& [k, v] : w.table)
    keys.insert(k);
  return keys;
}

// English is the reference key set. Every language must have exactly those keys, each with a
// non-empty text, and English maps each key to itself. w.lang equal to tag shows that load kept
// the tag rather than clamping it to "en".
TEST(StoredTables, EveryLanguageHasTheSameKeys) {
  const brinn::Words en = brinn::Words::load("wenu", "en");
  // load hides a parse failure behind an empty table, so this count also catches an English table
  // that failed to parse.
  ASSERT_EQ(en.table.size(), 301u);
  const std::set<std::string> keys = keys_of(en);
  for (const auto& tag : kAllTags) {
    SCOPED_TRACE(tag);
    const brinn::Words w = brinn::Words::load("wenu", tag);
    EXPECT_EQ(w.lang, tag);
    EXPECT_EQ(keys_of(w), keys);
    for (const auto& [key, text] : w.table) {
      EXPECT_FALSE(text.empty()) << key;
    }
  }
  for (const auto& [key, text] : en.table)
    EXPECT_EQ(key, text);
}

// Spot-checks texts the window looks up against their exact expected translations, one column per
// entry of kOtherTags.
TEST(StoredTables, LookedUpTextsAreTranslated) {
  std::vector<brinn::Words> tables;
  for (const auto& tag : kOtherTags)
    tables.push_back(brinn::Words::load("wenu", tag));
  const brinn::Words en = brinn::Words::load("wenu", "en");
  for (const auto& t : kLookedUp) {
    SCOPED_TRACE(t.key);
    EXPECT_EQ(en.table.count(t.key), 1u);
    for (std::size_t i = 0; i < kOtherTags.size(); ++i) {
      auto it = tables[i].table.find(t.key);
      // ASSERT ends the test at the first missing key, before the iterator is dereferenced.
      ASSERT_NE(it, tables[i].table.end()) << kOtherTags[i];
      EXPECT_EQ(it->second, t.texts[i]) << kOtherTags[i];
    }
  }
}

// These texts must be absent from every table, so text() returns each one unchanged in every
// language.
TEST(StoredTables, UntranslatedTextsAreNoKeys) {
  for (const auto& tag : kAllTags) {
    const brinn::Words w = brinn::Words::load("wenu", tag);
    for (const auto& text : kNoKeys) {
      EXPECT_EQ(w.table.count(text), 0u) << tag << ": " << text;
      EXPECT_EQ(w.text(text), text);
    }
  }
}

// A translation that drops or changes a placeholder would lose its argument.
TEST(StoredTables, TranslationsKeepThePlaceholdersOfTheirKey) {
  // The placeholders of a text, "%%" aside, sorted; explicit positions as written.
  const auto placeholders = [](const std::string& text) {
    // Each placeholder keeps the digits and '$' after '%' plus one more character. "%1$@: %2$@"
    // gives "%1$@" and "%2$@", and "%.2f" gives only "%." because '.' stops the scan. "50%%" gives
    // nothing.
    std::vector<std::string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '%')
        continue;
      if (i + 1 < text.size() && text[i + 1] == '%') {
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < text.size() &&
             std::string_view("0123456789$").find(text[j]) != std::string_view::npos)
        ++j;
      found.push_back(text.substr(i, j + 1 - i));
      i = j;
    }
    // Sorting lets a translation reorder its placeholders: "%2$@ %1$@" matches a key with "%1$@
    // %2$@".
    std::sort(found.begin(), found.end());
    return found;
  };
  const brinn::Words en = brinn::Words::load("wenu", "en");
  for (const auto& tag : kOtherTags) {
    const brinn::Words w = brinn::Words::load("wenu", tag);
    for (const auto& [key, text] : w.table)
      EXPECT_EQ(placeholders(text), placeholders(key)) << tag << ": " << key;
  }
}

// Unlike the bare "Settings" and "History" in kNoKeys, the forms with an ellipsis must be English
// keys, and every other language must translate them.
TEST(StoredTables, MenuTextsWithAnEllipsisAreKeys) {
  for (const std::string key : {"Settings\u2026", "History\u2026"}) {
    EXPECT_EQ(brinn::Words::load("wenu", "en").table.count(key), 1u) << key;
    for (const auto& tag : kOtherTags)
      EXPECT_NE(brinn::Words::load("wenu", tag).text(key), key) << tag;
  }
}

// Each file must already be sorted by key bytes, indented by two spaces, one
// member per line, with a line feed after the closing brace; the library must
// embed it byte for byte.
TEST(StoredTables, FilesAreInTheirStoredForm) {
  for (const auto& tag : kAllTags) {
    SCOPED_TRACE(tag);
    const std::string bytes = read_file(source_path(tag));
    ASSERT_FALSE(bytes.empty());
    // With exceptions off, bad JSON gives a discarded value, which the is_object check rejects.
    const nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, false);
    ASSERT_TRUE(parsed.is_object());
    // std::map orders keys by their bytes (char_traits<char> compares unsigned).
    EXPECT_EQ(parsed.dump(2) + "\n", bytes);

    // Compares the library's embedded copy with the source file member by member. Equal sizes plus
    // every file key being found rule out extra or missing members, and an embedded table that
    // failed to parse would show up as size 0.
    const brinn::Words w = brinn::Words::load("wenu", tag);
    ASSERT_EQ(w.table.size(), parsed.size());
    for (const auto& [key, value] : parsed.items()) {
      auto it = w.table.find(key);
      ASSERT_NE(it, w.table.end()) << key;
      EXPECT_EQ(it->second, value.get<std::string>());
    }
  }
}

}  // namespace
