#pragma once
// ChangeTracked: the one way a stored object's content field changes. Items, users, categories,
// reminders and field definitions keep a change clock (LastChanged) and a Modified flag that
// decide what a store writes and which side of a synchronisation wins; every setter of theirs
// goes through ChangeContent, so none of them can forget a step.
//
// ChangeContent(field, value) does nothing and answers false when the owner refuses changes or
// the value is equal; otherwise it calls the owner's before-change hook, assigns, and lets the
// owner stamp the change, and answers true. ChangeContent(field, value, twin, twinValue) does the
// same for a text and its twin that change together (a plain title and its formatted form): the
// test is on `field`; when it changes, `twin` takes twinValue() (computed only then).
//
// An owner derives from ChangeTracked<Owner> and supplies:
//   void MarkChanged();            stamp the change (LastChanged := now, Modified := true; a
//                                  reminder stamps its item)
// and, where it needs them (the defaults accept every change and have no hook):
//   bool AcceptsChange() const;    false refuses every change (an item the user may not change)
//   void DoBeforeChange();         runs once before the assignment
// Hooks that are not public need `friend class ChangeTracked<Owner>;`.
//
// Thread: the owner's.

namespace kivo {

template <class Owner>
class ChangeTracked {
protected:
    template <typename T>
    bool ChangeContent(T& field, const T& value) {
        Owner& owner = static_cast<Owner&>(*this);
        if (!owner.AcceptsChange() || field == value)
            return false;
        owner.DoBeforeChange();
        field = value;
        owner.MarkChanged();
        return true;
    }

    template <typename T, typename U, typename MakeTwin>
    bool ChangeContent(T& field, const T& value, U& twin, MakeTwin&& twinValue) {
        Owner& owner = static_cast<Owner&>(*this);
        if (!owner.AcceptsChange() || field == value)
            return false;
        owner.DoBeforeChange();
        twin = twinValue();
        field = value;
        owner.MarkChanged();
        return true;
    }

    bool AcceptsChange() const { return true; }
    void DoBeforeChange() {}
};

}  // namespace kivo
