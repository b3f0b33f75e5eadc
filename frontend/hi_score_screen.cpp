#include "frontend/hi_score_screen.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kDefaultName = "VZQ";
constexpr int32_t kDefaultScores[] = {1000, 5000, 10000, 15000, 20000};

constexpr int32_t kTitleWidth = 208;
constexpr float kTitleX = 210;
constexpr float kTitleY = 100;
constexpr float kBlinkPeriod = 300;
constexpr float kShowTime = 10000;

constexpr int32_t kNameX = 230;
constexpr int32_t kScoreX = 330;
constexpr int32_t kFirstRowY = 150;
constexpr int32_t kRowSpacing = 20;

}  // namespace

CHiScoreScreen::CHiScoreScreen() = default;

CHiScoreScreen::~CHiScoreScreen() = default;

int32_t CHiScoreScreen::Init(HDDIDEVICE device, CBitmapFont* font, const std::string& fileName) {
    m_font = font;
    m_fileName = fileName;

    m_title.Init(device);
    m_title.SetFont(font);
    m_title.Create(kTitleWidth, font->GetCellHeight());
    m_title.SetText("Top Defenders");
    m_title.SetPosition(kTitleX, kTitleY);

    m_table.Create(kRecordCount);
    if (m_fileName.empty() || m_table.Load(m_fileName.c_str()) == 0) FillDefault(m_table);

    DDIDevice_GetBackBuffer(&m_backBuffer, device);
    m_initialised = 1;
    return 1;
}

void CHiScoreScreen::FillDefault(CHiScoreTable& table) {
    table.Create(kRecordCount);
    for (int32_t score : kDefaultScores) table.Insert(kDefaultName, score);
}

int32_t CHiScoreScreen::Store() {
    if (m_initialised != 1 || m_fileName.empty()) return 0;
    if (m_table.Save(m_fileName.c_str()) == 1) return 1;
    std::fprintf(stderr, "Citadelskyguard: could not write %s; this run's new high scores are lost\n",
                 m_fileName.c_str());
    return 0;
}

void CHiScoreScreen::Release() {
    Store();
    m_initialised = 0;
    m_table.Destroy();
    m_title.Release();
}

void CHiScoreScreen::Show() { m_title.Start(kBlinkPeriod, kShowTime); }

int32_t CHiScoreScreen::Update(float elapsedMs) { return m_title.Update(elapsedMs); }

void CHiScoreScreen::Draw() {
    m_title.Draw();
    if (m_font == nullptr) return;
    for (int32_t i = 0; i < m_table.GetCount(); ++i) {
        const int32_t y = kFirstRowY + kRowSpacing * i;
        // A stored name need not end within its field: draw at most its 128 bytes.
        char name[HiScoreRecord::kNameSize + 1] = {};
        const std::string_view stored = m_table.GetName(i);
        std::memcpy(name, stored.data(), stored.size());
        m_font->SetPos(kNameX, y);
        m_font->SetTarget(m_backBuffer);
        m_font->DrawText(name);

        char score[32];
        std::snprintf(score, sizeof(score), "%d", m_table.GetScore(i));
        m_font->SetPos(kScoreX, y);
        m_font->SetTarget(m_backBuffer);
        m_font->DrawText(score);
    }
}
