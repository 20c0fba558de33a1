#pragma once
// The commands of the editor's pop-up menus: the track and effect menus, the form line's and the
// form editor's shape and change menus, and the note menu of frequency lines. The track menu's
// effect items send the effect table's commands.

enum editorCommand : int {
    commandAddTrack = 41000,
    commandDeleteTrack,
    commandDeleteEffect,
    commandToggleEffect, // "Отключить" or "Включить"
    commandMoveEffectUp,
    commandMoveEffectDown,
    commandShapeSine,
    commandShapeSquare,
    commandShapeSawUp,
    commandShapeSawDown,
    commandShapeTriangle,
    commandShapePower,
    commandShapeLine,
    commandFormEditor, // "Другая..."
    commandMirrorHorizontally,
    commandMirrorVertically,
    commandDuplicate,
    commandTakeLeftPart,
    commandMirrorLeftHorizontally,
    commandMirrorLeftVertically,
    // The note menu's items: the first note, and the others after it in their order.
    commandFirstNote = 41200,
    commandLastNote = commandFirstNote + 31,
};
