#pragma once
// The match screen's own buttons: back home, add or remove a side (pass-and-play only) and
// the settings, how-to-play and dice-statistics windows; Escape closes the open one, or else
// goes home; Space, and Enter while the keyboard's focus rests on nothing, throw the die of
// the side on turn when a player here may tap it.
#include "engine/Component.hpp"
#include "engine/Ref.hpp"
#include "game/GameBehaviour.hpp"

namespace engine {
class FocusNavigator;
class Object;
}  // namespace engine

namespace quartet {

class GameController;

class MatchBar : public GameBehaviour<MatchBar> {
  public:
    /// The match controller whose buttons these are.
    engine::Ref<GameController> gameController;
    /// The settings window (its parent is its backdrop).
    engine::Ref<engine::Object> settingsWindow;
    /// Shown in pass-and-play only.
    engine::Ref<engine::Object> addSideButton;
    /// Says that the match plays the prison rule; shown only then.
    engine::Ref<engine::Object> ruleBadge;
    /// The how-to-play and dice-statistics windows (each under its backdrop).
    engine::Ref<engine::Object> rulesWindow;
    engine::Ref<engine::Object> statsWindow;
    /// The scene's keyboard focus: while it rests on a widget, Enter is that widget's tap.
    engine::Ref<engine::FocusNavigator> keyboardFocus;

    /// Shows the add-or-remove button in pass-and-play only, the rule badge with the prison
    /// rule only.
    void Awake() override;
    /// Escape or the back key; Space or Enter.
    void Update() override;
    /// Back to the home screen.
    void OnHome();
    /// The add-or-remove-side window.
    void OnAddSide();
    /// Opens the settings window, or closes it when open.
    void OnSetting();
    /// The same for the how-to-play window.
    void OnRules();
    /// The same for the dice-statistics window.
    void OnStats();
    /// A new match with the sides and mode of the one that ended (the ranking's button);
    /// online, a new friends room with the same players invited, if the coins pay for it
    /// (else a toast says they do not).
    void OnPlayAgain();

  private:
    void Rematch();
    bool rematching_ = false;  // the rematch's room is being made
    void ThrowDieOnTurn();
    void Toggle(engine::Object* window);
    /// The open window of this bar, if any.
    engine::Object* OpenWindow() const;
};

}  // namespace quartet
