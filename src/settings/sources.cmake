# Sources of src/settings: pure parts go to mirasel_core, widgets and dialogs to mirasel_ui.
