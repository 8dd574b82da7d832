// IndexOn<T>: the base of the plain keyed index Index<T,K> (templates/Index.h) and the link of
// the ring that joins several such indexes over one set of objects of class T, held by plain
// pointer. Adding or removing an object through any index of the ring reaches every index of
// it; when one refuses, the indexes that had already changed are set back.
//
// The ring is circular and symmetric: next and prev point to the neighbours, to the index
// itself when it stands alone. The ring operations walk from the index they are called on
// through prev until they are back at it. The ring owns neither its indexes nor the objects,
// and it reports nothing on the error stack: refusals are result codes.
#pragma once

template <class T>
class IndexOn {
public:
    // An index alone in its ring.
    IndexOn() : next(this), prev(this) {}
    IndexOn(const IndexOn&) = delete;
    IndexOn& operator=(const IndexOn&) = delete;
    // Takes the index out of its ring.
    virtual ~IndexOn() { unlink(); }

    // Adds every object of this index, in index order, to target's ring (target's addAll);
    // stops at the first non-zero result and returns it; 0 when every object was added.
    // Target's ring must not include this index.
    virtual int copyTo(IndexOn* target) = 0;
    // Files object under its current key: 0 filed; 1 an equal key is present and the index
    // does not allow equal keys; -1 no node could be made.
    virtual int add(T* object) = 0;
    // Takes out the node holding object under its current key: object, or null when no
    // such node was found.
    virtual T* remove(T* object) = 0;

    // Files object in every index of the ring: 0 when every index filed it; otherwise the
    // first non-zero add result, every index that had filed it having taken it out again.
    int addAll(T* object);
    // Takes object out of every index of the ring: object when every index held it and gave
    // it up; null when one did not hold it, the indexes that had given it up having filed it
    // again.
    T* removeAll(T* object);

    // Leaves this index's own ring, fills this index with every object of sibling (sibling's
    // copyTo into this index alone; refusals are not looked at), then joins sibling's ring
    // just before sibling. -1 with nothing changed when sibling is this index, else 0.
    int link(IndexOn& sibling);
    // Takes the index out of its ring; it then stands alone, keeping its objects.
    void unlink();

    // The neighbours in the ring (this index when it stands alone).
    IndexOn* ringNext() const { return next; }
    IndexOn* ringPrev() const { return prev; }

protected:
    IndexOn* next;
    IndexOn* prev;
};

template <class T>
int IndexOn<T>::addAll(T* object) {
    IndexOn* index = this;
    do {
        const int result = index->add(object);
        if (result != 0) {
            for (IndexOn* filed = this; filed != index; filed = filed->prev) filed->remove(object);
            return result;
        }
        index = index->prev;
    } while (index != this);
    return 0;
}

template <class T>
T* IndexOn<T>::removeAll(T* object) {
    IndexOn* index = this;
    do {
        if (index->remove(object) == nullptr) {
            for (IndexOn* emptied = this; emptied != index; emptied = emptied->prev) emptied->add(object);
            return nullptr;
        }
        index = index->prev;
    } while (index != this);
    return object;
}

template <class T>
int IndexOn<T>::link(IndexOn& sibling) {
    if (&sibling == this) return -1;
    unlink();
    sibling.copyTo(this);
    next = &sibling;
    prev = sibling.prev;
    sibling.prev->next = this;
    sibling.prev = this;
    return 0;
}

template <class T>
void IndexOn<T>::unlink() {
    next->prev = prev;
    prev->next = next;
    next = this;
    prev = this;
}
