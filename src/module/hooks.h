/*
 * Every seam of the module: where a lower layer must reach a higher one, it owns a record of
 * function pointers (a hook record) and module start-up fills it here, in one place, before
 * anything can call through it. Engine side.
 */
#ifndef KELVO_HOOKS_H
#define KELVO_HOOKS_H

/* Fills every slot of every hook record (MINIT, first thing, every call). */
void kelvoHooksStartup(void);

#endif
