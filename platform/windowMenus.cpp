// The soft-key menus: the menu tree and its radio groups, the menus open on the screen and how
// they cascade, and the stylus and keys while they are open. The core draws them in compose.

#include "platform/windowInternal.h"

#include "base/texts.h"

#include <algorithm>
#include <cstdio>

namespace {

// Depth first, each item before its submenu, so the first of several items with the same command
// wins. The pointer leads into the vector itself and lasts only until that vector changes.
menuItem* findIn(std::vector<menuItem>& items, int command) {
    for (auto& item : items) {
        if (item.command == command)
            return &item;
        if (menuItem* found = findIn(item.submenu, command))
            return found;
    }
    return nullptr;
}

// Within first to last, the checked command gets the mark and the others lose it. For 10 to 12
// with 11 checked, 10 and 12 are cleared, 11 is set and 13 is left alone. A checked command
// outside the range clears the whole group.
void markIn(std::vector<menuItem>& items, int first, int last, int checked) {
    for (auto& item : items) {
        if (item.command >= first && item.command <= last)
            item.radioMark = item.command == checked;
        markIn(item.submenu, first, last, checked);
    }
}

// Counts only items without a submenu, because choosing an item that has one opens it and sends
// nothing.
bool sends(const std::vector<menuItem>& items, int command) {
    for (auto& item : items)
        if ((item.submenu.empty() && item.command == command) || sends(item.submenu, command))
            return true;
    return false;
}

} // namespace

menuItem* menu::find(int command) {
    if (command == 0)
        return nullptr; // separators and submenu items carry 0
    return findIn(items, command);
}

const menuItem* menu::find(int command) const {
    // The search changes nothing, and the result becomes const again on return, so both forms can
    // share it.
    return const_cast<menu*>(this)->find(command);
}

// Takes the modifiers off one at a time, Ctrl first, and wraps the rest's text on the way back:
// Ctrl+Shift+A becomes the Ctrl text around the Shift text around "A". A modifier alone leaves key
// 0 and so gives an empty string.
std::string shortcutText(int key) {
    if (key == 0)
        return {};
    // A key without a name has none with its modifiers either.
    if (key & keyCtrl) {
        std::string rest = shortcutText(key & ~keyCtrl);
        return rest.empty() ? rest : formatText(textId::shortcutWithCtrl, {rest});
    }
    if (key & keyShift) {
        std::string rest = shortcutText(key & ~keyShift);
        return rest.empty() ? rest : formatText(textId::shortcutWithShift, {rest});
    }
    if ((key >= keyA && key <= keyZ) || (key >= keyDigit0 && key <= keyDigit0 + 9))
        return std::string(1, char(key));
    // keyF1 + 2 gives the number 3.
    if (key >= keyF1 && key < keyF1 + 12)
        return formatText(textId::keyNameFunction, {std::to_string(key - keyF1 + 1)});
    switch (key) {
    case keyUp:
        return textOf(textId::keyNameUp);
    case keyDown:
        return textOf(textId::keyNameDown);
    case keyLeft:
        return textOf(textId::keyNameLeft);
    case keyRight:
        return textOf(textId::keyNameRight);
    case keySpace:
        return textOf(textId::keyNameSpace);
    case keyReturn:
        return textOf(textId::keyNameEnter);
    case keyEscape:
        return textOf(textId::keyNameEscape);
    case keyDelete:
        return textOf(textId::keyNameDelete);
    default:
        return {};
    }
}

void checkRadioItem(menu& m, int firstCommand, int lastCommand, int checkedCommand) {
    markIn(m.items, firstCommand, lastCommand, checkedCommand);
}

int windowCore::openMenuCount() const {
    return int(menus.size());
}

// Sets the menu's box and one rectangle per item, separators included, so that an index means the
// same in items and itemRects. The items, and for a submenu its leftwards, must be set before; the
// two parent pointers are both null or both given.
void windowCore::placeMenu(openMenu& m, const rect* parentBox, const rect* parentItem) {
    int32_t border = px(1), itemHeight = px(22), separatorHeight = px(8);
    int32_t widest = 0, widestShortcut = 0;
    for (auto& item : *m.items) {
        widest = std::max(widest, menuFont->lineWidth(item.text));
        widestShortcut = std::max(widestShortcut, menuFont->lineWidth(shortcutText(item.shortcut)));
    }
    // At a scale of 1, a longest text of 100 gives 2 + 18 + 100 + 8 + 16 = 144. With shortcuts 30
    // wide it becomes 2 + 18 + 100 + 20 + 30 + 10 = 180.
    int32_t w = 2 * border + px(18) + widest + px(8) + px(16);
    // The shortcuts make a column of their own at the right, apart from the longest text.
    if (widestShortcut > 0)
        w = 2 * border + px(18) + widest + px(menuShortcutGap) + widestShortcut + px(menuShortcutMargin);
    int32_t h = 2 * border;
    for (auto& item : *m.items)
        h += item.isSeparator() ? separatorHeight : itemHeight;
    int32_t sw = screenWidth(), sh = screenHeight();
    int32_t x, y;
    if (!parentBox) {
        // The bottom-right corner at the soft-key bar's top-right.
        x = sw - w;
        y = softKeyRect().top - h;
    } else {
        // On either side the submenu overlaps its parent by one border, so the two frames share a
        // line.
        int32_t right = parentBox->right - border, left = parentBox->left - w + border;
        // Keeps the parent's direction while there is room and turns only if the other side is
        // better. On a screen 240 wide with a border of 1, a submenu 100 wide going left from a
        // parent at 80 would start at -19. If the parent ends at 130 it turns right and spans 129
        // to 229; if the parent ends at 200 neither side fits, so it stays left and is clamped
        // below.
        bool goLeft = m.leftwards ? left >= 0 || right + w > sw : right + w > sw && left >= 0;
        m.leftwards = goLeft;
        x = goLeft ? left : right;
        y = parentItem->top - border;
    }
    // On the screen, and above the soft-key bar when there is room.
    int32_t floor = h <= softKeyRect().top ? softKeyRect().top : sh;
    // The outer max wins, so a menu larger than the screen keeps its left and top edge visible and
    // loses the far side.
    x = std::max(0, std::min(x, sw - w));
    y = std::max(0, std::min(y, floor - h));
    m.box = rect::at(x, y, w, h);
    m.itemRects.clear();
    int32_t top = y + border;
    for (auto& item : *m.items) {
        int32_t ih = item.isSeparator() ? separatorHeight : itemHeight;
        m.itemRects.push_back({x + border, top, x + w - border, top + ih});
        top += ih;
    }
}

void windowCore::openRightMenu() {
    if (bar.rightMenu.items.empty())
        return;
    // menuOpening gets the real menu and may change it or more. If the generation moved, the
    // window ended or the items are gone, nothing is opened.
    uint64_t generation = barGeneration;
    events.menuOpening(bar.rightMenu);
    if (generation != barGeneration || !living || bar.rightMenu.items.empty())
        return;
    menus.clear();
    auto m = std::make_unique<openMenu>();
    // Points into the bar's own items without copying them, so they must stay in place while the
    // menu is open.
    m->items = &bar.rightMenu.items;
    placeMenu(*m, nullptr, nullptr);
    menus.push_back(std::move(m));
    requestPresent();
    // With nested loops this returns only once the menus have closed; without them it returns at
    // once and route feeds the open menu.
    if (nestedLoops)
        modalLoop([this] { return menus.empty(); });
}

void windowCore::openSubmenu(size_t level, size_t item) {
    if (level >= menus.size())
        return;
    // A second tap on the same item leaves its submenu alone and does not announce it again.
    if (menus.size() > level + 1 && menus[level + 1]->openedFrom == int(item))
        return; // already open
    // Deeper menus hold pointers into the submenu vectors replaced below, so they have to go
    // first.
    menus.resize(level + 1);
    // The callback works on a copy, which stays valid even if the application replaces the menu
    // tree meanwhile.
    menu sub{(*menus[level]->items)[item].submenu};
    uint64_t generation = barGeneration;
    events.menuOpening(sub);
    if (generation != barGeneration || menus.size() != level + 1)
        return; // the menus closed meanwhile
    // Looked up only after the check above; a reference held across the callback could be left
    // dangling.
    menuItem& owner = (*menus[level]->items)[item];
    owner.submenu = std::move(sub.items); // keeps the marks set on the way
    // A submenu the callback emptied does not open. Callers notice because menus.size() stays at
    // level + 1.
    if (owner.submenu.empty())
        return;
    auto m = std::make_unique<openMenu>();
    m->items = &owner.submenu;
    m->openedFrom = int(item);
    m->leftwards = menus[level]->leftwards;
    placeMenu(*m, &menus[level]->box, &menus[level]->itemRects[item]);
    menus.push_back(std::move(m));
    requestPresent();
}

void windowCore::openSoftKeyMenu() {
    if (living && menus.empty() && !activeBox() && !activeDialog())
        openRightMenu();
}

void windowCore::closeMenus() {
    if (menus.empty())
        return;
    menus.clear();
    requestPresent();
}

// Level and item must be valid indexes. An item with a submenu only opens it; any other that is no
// separator closes all the menus, then queues its command for route to deliver.
void windowCore::chooseMenuItem(size_t level, size_t item) {
    const menuItem& chosen = (*menus[level]->items)[item];
    if (chosen.isSeparator())
        return;
    if (!chosen.submenu.empty()) {
        openSubmenu(level, item);
        return;
    }
    int command = chosen.command;
    closeMenus();
    // Posted for after the menu's loop, ahead of input still waiting, as posted messages go first.
    if (command != 0)
        queue.push_front({inputEvent::kind::command, 0, 0, command, {}});
}

namespace {
// The next item that is no separator after the highlight in the direction, wrapping round.
int nextSelectable(const std::vector<menuItem>& items, int from, int step) {
    // Without a highlight (-1), down starts at the first item and up at the last. Of four items,
    // going up from 0 gives (0 - 1 + 4) % 4 = 3. At most n steps are taken, so a lone selectable
    // item comes back to itself and a menu with none gives -1.
    int n = int(items.size()), i = from;
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (!items[size_t(i)].isSeparator())
            return i;
    }
    return -1;
}
} // namespace

// Needs at least one open menu, or the subtraction wraps round; route makes sure of that. Keys act
// on the deepest menu only.
void windowCore::menuKey(int key) {
    size_t level = menus.size() - 1;
    openMenu& m = *menus[level];
    switch (key) {
    case keyDown:
    case keyUp:
        m.highlight = nextSelectable(*m.items, m.highlight, key == keyDown ? 1 : -1);
        break;
    case keyRight:
    case keyReturn:
        if (m.highlight >= 0) {
            bool sub = !(*m.items)[size_t(m.highlight)].submenu.empty();
            if (sub) {
                openSubmenu(level, size_t(m.highlight));
                // openSubmenu may decline, so the size tells whether the new menu is there. Opened
                // by key, it starts with its first selectable item lit; opened by stylus, it has
                // none.
                if (menus.size() == level + 2)
                    menus.back()->highlight = nextSelectable(*menus.back()->items, -1, 1);
            } else if (key == keyReturn) {
                chooseMenuItem(level, size_t(m.highlight));
            }
        }
        break;
    case keyLeft:
        // Left never closes the main menu, whereas Escape closes one level at a time, the main
        // menu included.
        if (menus.size() > 1)
            menus.pop_back();
        break;
    case keyEscape:
        menus.pop_back();
        break;
    case keyAlt:
    case keyF10:
        menus.clear(); // the keys that open the menu close it again
        break;
    default:
        break;
    }
    requestPresent();
}

void windowCore::routeMenu(const inputEvent& event) {
    using kind = inputEvent::kind;
    // The deepest menu under the point and the item there (-1 on its border).
    auto hit = [this](int32_t x, int32_t y, size_t& level, int& item) {
        // Deepest first, since a submenu overlaps its parent. The unsigned index is tested before
        // it is lowered, which ends the loop after level 0.
        for (size_t l = menus.size(); l-- > 0;) {
            if (!menus[l]->box.contains(x, y))
                continue;
            level = l;
            item = -1;
            for (size_t i = 0; i < menus[l]->itemRects.size(); ++i)
                if (menus[l]->itemRects[i].contains(x, y))
                    item = int(i);
            return true;
        }
        return false;
    };
    size_t level = 0;
    int item = -1;
    switch (event.type) {
    case kind::stylusDown:
        press = pressTarget::none;
        if (!hit(event.x, event.y, level, item)) {
            closeMenus(); // a tap outside closes the menus and goes no further
            break;
        }
        press = pressTarget::menu;
        // Touching another item of a shallower menu, or its border, closes the submenus beyond it;
        // touching the item that owns the open submenu keeps it.
        if (menus.size() > level + 1 && menus[level + 1]->openedFrom != item)
            menus.resize(level + 1);
        // A submenu opens on the press already; a plain item is only lit and waits for the
        // release.
        if (item >= 0 && !(*menus[level]->items)[size_t(item)].isSeparator()) {
            menus[level]->highlight = item;
            if (!(*menus[level]->items)[size_t(item)].submenu.empty())
                openSubmenu(level, size_t(item));
        }
        requestPresent();
        break;
    case kind::stylusMove:
    case kind::pointerMove: { // the item under a hovering pointer is lit as the keyboard lights it
        // A hovering pointer counts only with no press under way, a dragging stylus only if its
        // press began in a menu.
        bool follows =
            event.type == kind::pointerMove ? press == pressTarget::none : press == pressTarget::menu;
        if (follows && hit(event.x, event.y, level, item) && item >= 0 &&
            !(*menus[level]->items)[size_t(item)].isSeparator() && menus[level]->highlight != item) {
            menus[level]->highlight = item;
            requestPresent();
        }
        break;
    }
    case kind::stylusUp:
        // The item under the release is chosen, not the one first pressed, so the stylus can slide
        // to another before lifting. Submenu items do nothing here.
        if (press == pressTarget::menu && hit(event.x, event.y, level, item) && item >= 0) {
            const menuItem& under = (*menus[level]->items)[size_t(item)];
            if (under.submenu.empty() && !under.isSeparator())
                chooseMenuItem(level, size_t(item));
        }
        press = pressTarget::none;
        break;
    case kind::key:
        menuKey(event.key);
        break;
    default:
        break;
    }
}

// Goes the way a user would, one level at a time from the main menu, so menuOpening is called for
// each submenu it opens on the way.
void windowCore::chooseMenuCommand(int command) {
    pumpMessages();
    if (!living)
        return;
    if (menus.empty())
        openRightMenu();
    else
        menus.resize(1);
    while (!menus.empty()) {
        size_t level = menus.size() - 1;
        auto& items = *menus[level]->items;
        // The item count stands for "not found". The first match of each kind is kept.
        size_t direct = items.size(), via = items.size();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].submenu.empty() && !items[i].isSeparator() && items[i].command == command)
                direct = std::min(direct, i);
            // Looks at the submenu as it is before its own menuOpening, so a command that only
            // this call would add is not found.
            if (sends(items[i].submenu, command))
                via = std::min(via, i);
        }
        // An item of this level that sends the command goes before one deeper down; breaking out
        // leaves the queued command to the pump at the end.
        if (direct < items.size()) {
            menus[level]->highlight = int(direct);
            chooseMenuItem(level, direct);
            break;
        }
        if (via == items.size()) {
            std::fprintf(stderr, "chooseMenuCommand: no item of the soft-key menu sends %d\n", command);
            closeMenus();
            break;
        }
        menus[level]->highlight = int(via);
        openSubmenu(level, via);
        // The submenu was emptied or the menus closed during menuOpening. Going on would examine
        // the wrong level, so the walk ends here.
        if (menus.size() != level + 2) {
            std::fprintf(stderr, "chooseMenuCommand: the submenu on the way to %d did not open\n", command);
            closeMenus();
            break;
        }
    }
    // Gives the command that chooseMenuItem queued its turn before the caller goes on.
    pumpMessages();
}
