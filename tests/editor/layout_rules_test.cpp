// The form's fields take their pictures, case and masking from the setting
// rules themselves, not from a copy.
#include "config/settings.h"
#include "form/form.h"
#include "form/internal.h"
#include "session.h"

namespace {

class LayoutRules : public EditorSession {};

TEST_F(LayoutRules, EveryFieldIsASettingsRule) {
    ASSERT_NE(windowOpen(1, 3, 22, 75, BorderType::Double, 0x1F, 0x17), 0);
    ASSERT_EQ(formBegin(0x1B, 0x71), 0);
    defineConfigForm();
    InputForm* form = windowFormSlot();
    ASSERT_NE(form, nullptr);

    std::vector<std::string> names;
    for (InputField* f = &firstField(*form); f != nullptr; f = f->next) {
        const Setting* rule = nullptr;
        for (const Setting& s : settings())
            if (s.member(hostConfig) == f->dest) rule = &s;
        ASSERT_NE(rule, nullptr) << "a field edits no setting";
        SCOPED_TRACE(rule->name);
        names.push_back(rule->name);
        EXPECT_EQ(f->picture, rule->picture);  // the very text
        EXPECT_EQ(f->conversion, rule->conversion);
        EXPECT_EQ(f->masked != 0, rule->secret);
        EXPECT_EQ(f->before != nullptr, rule->choices != nullptr) << "a pick-list without choices";
        EXPECT_EQ(std::strlen(f->dest), rule->width());
    }
    // Every setting in its order, but the port's address and IRQ, which the
    // port's dialog holds.
    std::vector<std::string> all;
    for (const Setting& s : settings())
        if (s.id != SettingId::PortAddress && s.id != SettingId::Irq) all.emplace_back(s.name);
    EXPECT_EQ(names, all);
    formCloseAllWindows();
}

}  // namespace
