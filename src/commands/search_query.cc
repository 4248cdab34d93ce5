/*
 * The search query commands: FT.SEARCH and FT.AGGREGATE turn one options array into the
 * module's clauses, FT.CURSOR reads or drops an aggregation cursor, FT.PROFILE runs a query
 * with its profile, FT.SPELLCHECK suggests terms. Counted clauses carry the number of words
 * that follow them, as the server counts them.
 */
#include "commands/cmdroles.h"
#include "commands/search.h"

namespace {

/* -- shared clauses --------------------------------------------------------------------------- */

/* LIMIT offset count: exactly two integers of at least 0. */
int readLimit(HashTable **slot, zval *value)
{
    // Each refusal returns before the slot is written, so the slot only ever points at an array
    // that passed every check below.
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("LIMIT must be array");
    // Only the element count is checked, not the keys: [5 => 0, 9 => 10] passes, and catLimit
    // sends its values in the array's own iteration order.
    if (zend_hash_num_elements(Z_ARRVAL_P(value)) != 2)
        return kelvoRefuse("Limit 'first' and 'num' values must be specified");
    zval *bound;
    ZEND_HASH_FOREACH_VAL(Z_ARRVAL_P(value), bound)
    {
        // Elements may be PHP references, so each is dereferenced before its type is read;
        // catLimit dereferences them again when it sends them.
        bound = kelvoDeref(bound);
        // catLimit later reads each element with Z_LVAL_P without testing it again, so this test
        // is what it relies on. Zero is accepted, so LIMIT 0 0 can be sent.
        if (!kelvoFtIsLong(bound) || Z_LVAL_P(bound) < 0)
            return kelvoRefuse("Limit value must be non-negative int");
    }
    ZEND_HASH_FOREACH_END();
    *slot = Z_ARRVAL_P(value);
    return 0;
}

void catLimit(rrc *req, HashTable *limit)
{
    // A null limit means no LIMIT option was read, and then nothing is appended.
    if (!limit)
        return;
    kelvoCatWord(req, "LIMIT");
    zval *bound;
    // The values are written in iteration order, so [10, 20] gives LIMIT 10 20.
    ZEND_HASH_FOREACH_VAL(limit, bound) { kelvoRespCmdCatZendLong(req, Z_LVAL_P(kelvoDeref(bound))); }
    ZEND_HASH_FOREACH_END();
}

/* An integer of at least 0 (DIALECT, SLOP, DISTANCE, TIMEOUT of a search). */
int readCount(zend_long *slot, zval *value, const char *refusal)
{
    // Zero passes, so a DIALECT or DISTANCE of 0 is stored. The builders send those two only when
    // the value is above 0, which makes 0 the same as not giving them.
    if (!kelvoFtIsLong(value) || Z_LVAL_P(value) < 0)
        return kelvoRefuse("%s", refusal);
    *slot = Z_LVAL_P(value);
    return 0;
}

int readString(zend_string **slot, zval *value, const char *refusal)
{
    // The string is borrowed from the caller's options array and is not addref'd here, so it is
    // only valid while that array lives.
    if (!kelvoFtIsString(value))
        return kelvoRefuse("%s", refusal);
    *slot = Z_STR_P(value);
    return 0;
}

int readArray(HashTable **slot, zval *value, const char *refusal)
{
    // Only the type is checked. The elements are tested later, when kelvoFtCatText or
    // kelvoCatKeyHt sends them, and a failure there still fails the build.
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("%s", refusal);
    *slot = Z_ARRVAL_P(value);
    return 0;
}

/* A counted list, when it has elements. */
bool catCountedIfAny(rrc *req, const char *word, size_t len, HashTable *values)
{
    // Returns true when there is nothing to send, so an empty FIELDS or LOAD array leaves the
    // clause out entirely instead of sending a count of 0. Otherwise the result is
    // kelvoFtCatCounted's.
    return !values || zend_hash_num_elements(values) == 0 || kelvoFtCatCounted(req, word, len, values);
}

/* Every element of a list of whole groups of `group` values, `word` before each group. */
bool catGroups(rrc *req, const char *word, size_t len, HashTable *values, uint32_t group)
{
    // A null list is not an error; it means no FILTER or GEOFILTER was given.
    if (!values)
        return true;
    uint32_t i = 0;
    zval *value;
    ZEND_HASH_FOREACH_VAL(values, value)
    {
        // The word goes before elements 0, group, 2*group and so on. With group 3 and six values,
        // the output is FILTER f 1 2 FILTER g 3 4. readGroups has already made the count a whole
        // multiple of group.
        if (i++ % group == 0)
            kelvoRespCmdCatLen(req, word, len);
        // A value that cannot be sent stops the build at once and leaves the request partly
        // written. The false return travels up to indexQueryBuilder, which returns -1.
        if (!kelvoFtCatText(req, value))
            return false;
    }
    ZEND_HASH_FOREACH_END();
    return true;
}

/* -- FT.SEARCH -------------------------------------------------------------------------------- */

struct Summarize {
    // Set when SUMMARIZE is any array, even an empty one, or a true scalar. The other fields can
    // only come from an array.
    bool on = false;
    HashTable *fields = nullptr;
    // FRAGS and LEN are sent only when above 0, so 0 and negative values behave as if they were
    // not given.
    zend_long frags = 0, len = 0;
    zend_string *separator = nullptr;
};

struct Highlight {
    // Turned on in the same way as Summarize::on: by any array or by a true scalar.
    bool on = false;
    // Only the first two tags are sent. With fewer than two, no TAGS clause is sent at all.
    HashTable *fields = nullptr, *tags = nullptr;
};

struct SortBy {
    // order is set only when the second element is ASC or DESC. Otherwise that element is read in
    // the WITHCOUNT position.
    zend_string *attribute = nullptr, *order = nullptr;
    bool withcount = false;
};

struct SearchOptions {
    // Each flag is sent as its bare word when it is true, and left out when it is false.
    bool nocontent = false, verbatim = false, nostopwords = false, withscores = false, withpayloads = false;
    bool withsortkeys = false, inorder = false, explainscore = false;
    // These arrays are borrowed from the caller's options; null means the option was not given.
    HashTable *filter = nullptr, *geofilter = nullptr, *inkeys = nullptr, *infields = nullptr, *ret = nullptr;
    HashTable *limit = nullptr, *params = nullptr;
    Summarize summarize;
    Highlight highlight;
    SortBy sortby;
    // The given flags let SLOP 0 and TIMEOUT 0 be sent. DIALECT has no such flag and is sent only
    // when above 0.
    bool slopGiven = false, timeoutGiven = false;
    zend_long slop = 0, timeout = 0, dialect = 0;
    zend_string *language = nullptr, *expander = nullptr, *scorer = nullptr, *payload = nullptr;
};

int readGroups(HashTable **slot, zval *value, uint32_t group, const char *notArray, const char *notGroups)
{
    // The element count must be a whole number of groups: six elements pass for FILTER's triples,
    // seven are refused. The element types are not checked here.
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("%s", notArray);
    if (zend_hash_num_elements(Z_ARRVAL_P(value)) % group)
        return kelvoRefuse("%s", notGroups);
    *slot = Z_ARRVAL_P(value);
    return 0;
}

int readSummarize(Summarize *s, zval *value)
{
    // An array turns the clause on even when it is empty, so [] sends a bare SUMMARIZE. A scalar
    // turns it on by its truth value.
    s->on = Z_TYPE_P(value) == IS_ARRAY || zend_is_true(value);
    if (Z_TYPE_P(value) != IS_ARRAY)
        return 0;
    // Names are matched with kelvoIsWord. A name this lambda does not know returns 0 and is passed
    // over without a refusal.
    return kelvoFtEachOption(Z_ARRVAL_P(value), [s](zend_string *name, zval *v) {
        if (kelvoIsWord(name, "FIELDS"))
            return readArray(&s->fields, v, "FIELDS must be array");
        if (kelvoIsWord(name, "FRAGS")) {
            // Any integer is stored here, negatives included; catSummarize filters them by sending
            // only values above 0.
            if (!kelvoFtIsLong(v))
                return kelvoRefuse("FRAGS must be integer");
            s->frags = Z_LVAL_P(v);
        } else if (kelvoIsWord(name, "LEN")) {
            if (!kelvoFtIsLong(v))
                return kelvoRefuse("LEN must be integer");
            s->len = Z_LVAL_P(v);
        } else if (kelvoIsWord(name, "SEPARATOR")) {
            return readString(&s->separator, v, "SEPARATOR must be string");
        }
        return 0;
    });
}

int readHighlight(Highlight *h, zval *value)
{
    // As with SUMMARIZE, an empty array still sends a bare HIGHLIGHT.
    h->on = Z_TYPE_P(value) == IS_ARRAY || zend_is_true(value);
    if (Z_TYPE_P(value) != IS_ARRAY)
        return 0;
    return kelvoFtEachOption(Z_ARRVAL_P(value), [h](zend_string *name, zval *v) {
        if (kelvoIsWord(name, "FIELDS"))
            return readArray(&h->fields, v, "FIELDS must be array");
        if (kelvoIsWord(name, "TAGS"))
            return readArray(&h->tags, v, "TAGS must be array");
        return 0;
    });
}

/* [attribute, [ASC|DESC,] [WITHCOUNT]]: the element after the attribute and the order decides
 * WITHCOUNT, and reading stops there. */
int readSortBy(SortBy *s, zval *value)
{
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("SORTBY must be array");
    // An empty array has no attribute to sort by. It is refused before the previous SortBy is
    // cleared.
    if (zend_hash_num_elements(Z_ARRVAL_P(value)) == 0)
        return kelvoRefuse("Sort attribute is not specified");
    *s = SortBy{};
    uint32_t i = 0;
    zval *element;
    // Trace ['price', 'DESC', 'WITHCOUNT']: i=0 sets attribute, i=1 sets order, i=2 sets withcount
    // and stops. For ['price', 'WITHCOUNT'], the second element is not an order, so at i=1 it
    // falls to the else branch and sets withcount.
    ZEND_HASH_FOREACH_VAL(Z_ARRVAL_P(value), element)
    {
        element = kelvoDeref(element);
        // Every element up to and including the one where reading stops must be a string. Elements
        // after that point are never looked at.
        if (!kelvoFtIsString(element))
            return kelvoRefuse("SORTBY option value must be string");
        zend_string *word = Z_STR_P(element);
        if (i == 0) {
            s->attribute = word;
        } else if (i == 1 && (kelvoIsWord(word, "ASC") || kelvoIsWord(word, "DESC"))) {
            s->order = word;
        } else {
            // Any word in this position ends the read, and withcount becomes whether that word is
            // WITHCOUNT. So ['price', 'ASC', 'other'] is accepted with withcount false.
            s->withcount = kelvoIsWord(word, "WITHCOUNT");
            break;
        }
        i++;
    }
    ZEND_HASH_FOREACH_END();
    return 0;
}

/* name => value pairs. */
int readParamPairs(HashTable **slot, zval *value)
{
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("PARAMS must be array");
    zend_string *name;
    ZEND_HASH_FOREACH_STR_KEY(Z_ARRVAL_P(value), name)
    {
        // Every key must be a string, so a list such as ['a', 1] is refused. FT.AGGREGATE's
        // PARAMS, by contrast, also accepts a flat list.
        if (!name)
            return kelvoRefuse("PARAMS must contains 'name' 'value' pairs");
    }
    ZEND_HASH_FOREACH_END();
    *slot = Z_ARRVAL_P(value);
    return 0;
}

/* The flag an option names, or null; compared in place, as the other options are. */
bool *searchFlag(SearchOptions *o, const zend_string *name)
{
    // Returning a pointer lets readSearchOption set any of the eight flags with a single
    // assignment.
    if (kelvoIsWord(name, "NOCONTENT"))
        return &o->nocontent;
    if (kelvoIsWord(name, "VERBATIM"))
        return &o->verbatim;
    if (kelvoIsWord(name, "NOSTOPWORDS"))
        return &o->nostopwords;
    if (kelvoIsWord(name, "WITHSCORES"))
        return &o->withscores;
    if (kelvoIsWord(name, "WITHPAYLOADS"))
        return &o->withpayloads;
    if (kelvoIsWord(name, "WITHSORTKEYS"))
        return &o->withsortkeys;
    if (kelvoIsWord(name, "INORDER"))
        return &o->inorder;
    if (kelvoIsWord(name, "EXPLAINSCORE"))
        return &o->explainscore;
    return nullptr;
}

int readSearchOption(SearchOptions *o, zend_string *name, zval *value)
{
    // Flags are checked before the other names. A flag takes the truth of its value, so
    // 'NOCONTENT' => false leaves it off.
    if (bool *flag = searchFlag(o, name)) {
        *flag = zend_is_true(value);
        return 0;
    }
    if (kelvoIsWord(name, "FILTER"))
        return readGroups(&o->filter, value, 3, "FILTER must be array",
                          "FILTER must contains 'field', 'min', 'max' triples");
    if (kelvoIsWord(name, "GEOFILTER"))
        return readGroups(&o->geofilter, value, 5, "GEOFILTER must be array",
                          "GEOFILTER must contains 'field', 'lon', 'lat', 'radius', 'unit' fives");
    if (kelvoIsWord(name, "INKEYS"))
        return readArray(&o->inkeys, value, "INKEYS must be array");
    if (kelvoIsWord(name, "INFIELDS"))
        return readArray(&o->infields, value, "INFIELDS must be array");
    if (kelvoIsWord(name, "RETURN"))
        return readArray(&o->ret, value, "RETURN must be array");
    if (kelvoIsWord(name, "SUMMARIZE"))
        return readSummarize(&o->summarize, value);
    if (kelvoIsWord(name, "HIGHLIGHT"))
        return readHighlight(&o->highlight, value);
    if (kelvoIsWord(name, "SLOP")) {
        // SLOP tests the type itself before calling readCount, so a non-integer and a negative
        // integer get different refusals.
        if (!kelvoFtIsLong(value))
            return kelvoRefuse("SLOP must be integer");
        o->slopGiven = true;
        return readCount(&o->slop, value, "SLOP must be non-negative integer");
    }
    if (kelvoIsWord(name, "TIMEOUT")) {
        // timeoutGiven is set before the value is checked; a refusal is returned right after it.
        o->timeoutGiven = true;
        return readCount(&o->timeout, value, "TIMEOUT must be non-negative integer");
    }
    if (kelvoIsWord(name, "LANGUAGE"))
        return readString(&o->language, value, "LANGUAGE must be string");
    if (kelvoIsWord(name, "EXPANDER"))
        return readString(&o->expander, value, "EXPANDER must be string");
    if (kelvoIsWord(name, "SCORER"))
        return readString(&o->scorer, value, "SCORER must be string");
    if (kelvoIsWord(name, "PAYLOAD"))
        return readString(&o->payload, value, "PAYLOAD must be string");
    if (kelvoIsWord(name, "SORTBY"))
        return readSortBy(&o->sortby, value);
    if (kelvoIsWord(name, "LIMIT"))
        return readLimit(&o->limit, value);
    if (kelvoIsWord(name, "PARAMS"))
        return readParamPairs(&o->params, value);
    if (kelvoIsWord(name, "DIALECT"))
        return readCount(&o->dialect, value, "DIALECT must be non-negative integer");
    // Names that match nothing here are passed over without a refusal.
    return 0;
}

/* RETURN n field [AS name] ...: n counts every word after it, the AS pairs included. */
bool catReturn(rrc *req, HashTable *fields)
{
    if (!fields || zend_hash_num_elements(fields) == 0)
        return true;
    zend_long words = 0;
    zend_string *name;
    zval *field;
    // Words are counted as the clause needs them: a plain element is one word, and a string-keyed
    // element is field AS name, three words. So ['title', 'p' => 'price'] gives RETURN 4 title
    // price AS p.
    ZEND_HASH_FOREACH_STR_KEY(fields, name) { words += name ? 3 : 1; }
    ZEND_HASH_FOREACH_END();
    kelvoFtCatWordLong(req, ZEND_STRL("RETURN"), words);
    ZEND_HASH_FOREACH_STR_KEY_VAL(fields, name, field)
    {
        if (!kelvoFtCatText(req, field))
            return false;
        if (name) {
            kelvoCatWord(req, "AS");
            // The key is the alias and the value is the field, so the field is sent first.
            kelvoRespCmdCatZStr(req, name);
        }
    }
    ZEND_HASH_FOREACH_END();
    return true;
}

bool catSummarize(rrc *req, const Summarize &s)
{
    if (!s.on)
        return true;
    kelvoCatWord(req, "SUMMARIZE");
    if (!catCountedIfAny(req, ZEND_STRL("FIELDS"), s.fields))
        return false;
    if (s.frags > 0)
        kelvoFtCatWordLong(req, ZEND_STRL("FRAGS"), s.frags);
    if (s.len > 0)
        kelvoFtCatWordLong(req, ZEND_STRL("LEN"), s.len);
    kelvoFtCatWordString(req, ZEND_STRL("SEPARATOR"), s.separator);
    return true;
}

bool catHighlight(rrc *req, const Highlight &h)
{
    if (!h.on)
        return true;
    kelvoCatWord(req, "HIGHLIGHT");
    if (!catCountedIfAny(req, ZEND_STRL("FIELDS"), h.fields))
        return false;
    // With fewer than two tags, HIGHLIGHT and any FIELDS go out without TAGS.
    if (!h.tags || zend_hash_num_elements(h.tags) < 2)
        return true;
    kelvoCatWord(req, "TAGS");
    uint32_t i = 0;
    zval *tag;
    ZEND_HASH_FOREACH_VAL(h.tags, tag)
    {
        // i counts the elements already seen, so the loop stops at the third element and exactly
        // two tags follow TAGS.
        if (i++ == 2)
            break;
        if (!kelvoFtCatText(req, tag))
            return false;
    }
    ZEND_HASH_FOREACH_END();
    return true;
}

void catSortBy(rrc *req, const SortBy &s)
{
    // With no attribute there is no SORTBY clause, even if order or withcount were read.
    if (!s.attribute)
        return;
    kelvoCatWord(req, "SORTBY");
    kelvoRespCmdCatZStr(req, s.attribute);
    if (s.order)
        kelvoRespCmdCatZStr(req, s.order);
    if (s.withcount)
        kelvoCatWord(req, "WITHCOUNT");
}

/* PARAMS 2n name value ... */
bool catParamPairs(rrc *req, HashTable *params)
{
    if (!params || zend_hash_num_elements(params) == 0)
        return true;
    // Each pair is two words, so three params send PARAMS 6.
    kelvoFtCatWordLong(req, ZEND_STRL("PARAMS"), 2 * static_cast<zend_long>(zend_hash_num_elements(params)));
    zend_string *name;
    zval *value;
    ZEND_HASH_FOREACH_STR_KEY_VAL(params, name, value)
    {
        // name is never null here. readParamPairs refused integer keys, and catAggregateParams
        // calls this only when every key is a string.
        kelvoRespCmdCatZStr(req, name);
        if (!kelvoFtCatText(req, value))
            return false;
    }
    ZEND_HASH_FOREACH_END();
    return true;
}

void catFlag(rrc *req, bool on, const char *word, size_t len)
{
    if (on)
        kelvoRespCmdCatLen(req, word, len);
}

// Clauses go out in this fixed order, whatever order the caller's options array uses.
bool catSearchOptions(rrc *req, const robj *obj, const SearchOptions &o)
{
    catFlag(req, o.nocontent, ZEND_STRL("NOCONTENT"));
    catFlag(req, o.verbatim, ZEND_STRL("VERBATIM"));
    catFlag(req, o.nostopwords, ZEND_STRL("NOSTOPWORDS"));
    catFlag(req, o.withscores, ZEND_STRL("WITHSCORES"));
    catFlag(req, o.withpayloads, ZEND_STRL("WITHPAYLOADS"));
    catFlag(req, o.withsortkeys, ZEND_STRL("WITHSORTKEYS"));
    if (!catGroups(req, ZEND_STRL("FILTER"), o.filter, 3) || !catGroups(req, ZEND_STRL("GEOFILTER"), o.geofilter, 5))
        return false;
    /* INKEYS names keys: they carry the prefix like the keys the documents were written under. */
    if (o.inkeys && zend_hash_num_elements(o.inkeys) > 0) {
        // The count is the number of keys, since each key is a single word.
        kelvoFtCatWordLong(req, ZEND_STRL("INKEYS"), zend_hash_num_elements(o.inkeys));
        if (!kelvoCatKeyHt(req, obj, o.inkeys))
            return false;
    }
    if (!catCountedIfAny(req, ZEND_STRL("INFIELDS"), o.infields) || !catReturn(req, o.ret) ||
        !catSummarize(req, o.summarize) || !catHighlight(req, o.highlight))
        return false;
    if (o.slopGiven)
        kelvoFtCatWordLong(req, ZEND_STRL("SLOP"), o.slop);
    if (o.timeoutGiven)
        kelvoFtCatWordLong(req, ZEND_STRL("TIMEOUT"), o.timeout);
    catFlag(req, o.inorder, ZEND_STRL("INORDER"));
    kelvoFtCatWordString(req, ZEND_STRL("LANGUAGE"), o.language);
    kelvoFtCatWordString(req, ZEND_STRL("EXPANDER"), o.expander);
    kelvoFtCatWordString(req, ZEND_STRL("SCORER"), o.scorer);
    catFlag(req, o.explainscore, ZEND_STRL("EXPLAINSCORE"));
    kelvoFtCatWordString(req, ZEND_STRL("PAYLOAD"), o.payload);
    catSortBy(req, o.sortby);
    catLimit(req, o.limit);
    if (!catParamPairs(req, o.params))
        return false;
    // DIALECT 0 is stored by readCount but is not sent.
    if (o.dialect > 0)
        kelvoFtCatWordLong(req, ZEND_STRL("DIALECT"), o.dialect);
    return true;
}

/* -- FT.AGGREGATE ----------------------------------------------------------------------------- */

struct GroupBy {
    HashTable *properties = nullptr, *reduce = nullptr;
};

struct AggregateSortBy {
    HashTable *properties = nullptr;
    // A MAX of 0 or less is not sent.
    zend_long max = 0;
    bool withcount = false;
};

struct Cursor {
    bool on = false;
    // COUNT and MAXIDLE are sent only when above 0; a bare WITHCURSOR is sent without them.
    zend_long count = 0, maxidle = 0;
};

struct AggregateOptions {
    bool verbatim = false;
    HashTable *load = nullptr, *apply = nullptr, *limit = nullptr, *params = nullptr;
    zend_long timeout = 0, dialect = 0;
    GroupBy groupby;
    AggregateSortBy sortby;
    zend_string *filter = nullptr;
    Cursor cursor;
};

/* REDUCE name => [function, arg...]: the function alone is a whole reducer (COUNT). */
int readReducers(HashTable **slot, zval *value)
{
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("REDUCE value must be array");
    zval *reducer;
    ZEND_HASH_FOREACH_VAL(Z_ARRVAL_P(value), reducer)
    {
        reducer = kelvoDeref(reducer);
        // Each reducer must be a non-empty array whose first element is the function. The elements
        // are tested only when catGroupBy sends them.
        if (Z_TYPE_P(reducer) != IS_ARRAY || zend_hash_num_elements(Z_ARRVAL_P(reducer)) == 0)
            return kelvoRefuse("At least REDUCE function must be specified");
    }
    ZEND_HASH_FOREACH_END();
    *slot = Z_ARRVAL_P(value);
    return 0;
}

int readGroupBy(GroupBy *g, zval *value)
{
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("GROUPBY value must be array");
    *g = GroupBy{};
    // The GroupBy is cleared before reading, so this GROUPBY value alone fills it.
    return kelvoFtEachOption(Z_ARRVAL_P(value), [g](zend_string *name, zval *v) {
        if (kelvoIsWord(name, "PROPERTIES"))
            return readArray(&g->properties, v, "PROPERTIES value must be array");
        if (kelvoIsWord(name, "REDUCE"))
            return readReducers(&g->reduce, v);
        return 0;
    });
}

int readSortProperties(HashTable **slot, zval *value)
{
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("PROPERTIES value must be array");
    zend_string *name;
    zval *direction;
    ZEND_HASH_FOREACH_STR_KEY_VAL(Z_ARRVAL_P(value), name, direction)
    {
        // Properties must be keyed by name, as in ['@price' => 'DESC']. A list such as ['@price']
        // has an integer key and is refused.
        if (!name)
            return kelvoRefuse("Property name is not specified");
        direction = kelvoDeref(direction);
        // The direction is checked here so that catAggregateSortBy can send it with Z_STR_P
        // without testing it.
        if (!kelvoFtIsString(direction) ||
            !(kelvoIsWord(Z_STR_P(direction), "ASC") || kelvoIsWord(Z_STR_P(direction), "DESC")))
            return kelvoRefuse("Property value must be 'ASC' or 'DESC'");
    }
    ZEND_HASH_FOREACH_END();
    *slot = Z_ARRVAL_P(value);
    return 0;
}

int readAggregateSortBy(AggregateSortBy *s, zval *value)
{
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("SORTBY value must be array");
    *s = AggregateSortBy{};
    return kelvoFtEachOption(Z_ARRVAL_P(value), [s](zend_string *name, zval *v) {
        if (kelvoIsWord(name, "PROPERTIES"))
            return readSortProperties(&s->properties, v);
        if (kelvoIsWord(name, "MAX")) {
            if (!kelvoFtIsLong(v))
                return kelvoRefuse("MAX value must be int");
            s->max = Z_LVAL_P(v);
        } else if (kelvoIsWord(name, "WITHCOUNT")) {
            s->withcount = zend_is_true(v);
        }
        return 0;
    });
}

int readApply(HashTable **slot, zval *value)
{
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("APPLY value must be array");
    zend_string *alias;
    zval *expression;
    ZEND_HASH_FOREACH_STR_KEY_VAL(Z_ARRVAL_P(value), alias, expression)
    {
        // Both the alias and the expression must be strings; catApply reads the expression with
        // Z_STR_P on that basis.
        if (!alias || Z_TYPE_P(expression) != IS_STRING)
            return kelvoRefuse("APPLY 'key' and 'value' must be strings");
    }
    ZEND_HASH_FOREACH_END();
    *slot = Z_ARRVAL_P(value);
    return 0;
}

int readCursor(Cursor *c, zval *value)
{
    *c = Cursor{};
    c->on = Z_TYPE_P(value) == IS_ARRAY || zend_is_true(value);
    if (Z_TYPE_P(value) != IS_ARRAY)
        return 0;
    zend_string *name;
    zval *v;
    ZEND_HASH_FOREACH_STR_KEY_VAL(Z_ARRVAL_P(value), name, v)
    {
        // Options must be named. Every value must be an integer, even one under a name that is
        // neither COUNT nor MAXIDLE; such a name is then passed over.
        if (!name)
            return kelvoRefuse("WITHCURSOR option name is not specified");
        v = kelvoDeref(v);
        if (!kelvoFtIsLong(v))
            return kelvoRefuse("WITHCURSOR option value must be int");
        if (kelvoIsWord(name, "COUNT"))
            c->count = Z_LVAL_P(v);
        else if (kelvoIsWord(name, "MAXIDLE"))
            c->maxidle = Z_LVAL_P(v);
    }
    ZEND_HASH_FOREACH_END();
    return 0;
}

int readAggregateOption(AggregateOptions *o, zend_string *name, zval *value)
{
    if (kelvoIsWord(name, "VERBATIM")) {
        o->verbatim = zend_is_true(value);
    } else if (kelvoIsWord(name, "LOAD")) {
        return readArray(&o->load, value, "LOAD value must be array");
    } else if (kelvoIsWord(name, "TIMEOUT")) {
        if (!kelvoFtIsLong(value))
            return kelvoRefuse("TIMEOUT value must be int");
        // Any integer is stored, but catAggregateOptions sends TIMEOUT only when it is above 0.
        o->timeout = Z_LVAL_P(value);
    } else if (kelvoIsWord(name, "GROUPBY")) {
        return readGroupBy(&o->groupby, value);
    } else if (kelvoIsWord(name, "SORTBY")) {
        return readAggregateSortBy(&o->sortby, value);
    } else if (kelvoIsWord(name, "APPLY")) {
        return readApply(&o->apply, value);
    } else if (kelvoIsWord(name, "LIMIT")) {
        return readLimit(&o->limit, value);
    } else if (kelvoIsWord(name, "FILTER")) {
        return readString(&o->filter, value, "FILTER value must be string");
    } else if (kelvoIsWord(name, "WITHCURSOR")) {
        return readCursor(&o->cursor, value);
    } else if (kelvoIsWord(name, "PARAMS")) {
        // Any array is taken here. catAggregateParams decides how to send it from the shape of its
        // keys.
        return readArray(&o->params, value, "PARAMS must be array");
    } else if (kelvoIsWord(name, "DIALECT")) {
        return readCount(&o->dialect, value, "DIALECT must be non-negative integer");
    }
    return 0;
}

/* GROUPBY n property... REDUCE function nargs arg... [AS name]: nargs counts the arguments after
 * the function, so a reducer without any (COUNT) sends 0. */
bool catGroupBy(rrc *req, const GroupBy &g)
{
    // GROUPBY without properties sends nothing, and its reducers are dropped with it.
    if (!g.properties || zend_hash_num_elements(g.properties) == 0)
        return true;
    if (!kelvoFtCatCounted(req, ZEND_STRL("GROUPBY"), g.properties))
        return false;
    if (!g.reduce)
        return true;
    zend_string *alias;
    zval *reducer;
    ZEND_HASH_FOREACH_STR_KEY_VAL(g.reduce, alias, reducer)
    {
        // readReducers made every reducer an array, so each one is read as an array without
        // testing it again.
        HashTable *words = Z_ARRVAL_P(kelvoDeref(reducer));
        kelvoCatWord(req, "REDUCE");
        uint32_t i = 0;
        zval *word;
        ZEND_HASH_FOREACH_VAL(words, word)
        {
            if (!kelvoFtCatText(req, word))
                return false;
            // After the first word, the function, comes its argument count: the array size minus
            // one. So ['COUNT'] sends REDUCE COUNT 0, and ['SUM', '@price'] sends REDUCE SUM 1
            // @price.
            if (i++ == 0)
                kelvoRespCmdCatZendLong(req, static_cast<zend_long>(zend_hash_num_elements(words)) - 1);
        }
        ZEND_HASH_FOREACH_END();
        // A string key names the reducer's result and adds AS alias. An integer key sends no AS.
        if (alias) {
            kelvoCatWord(req, "AS");
            kelvoRespCmdCatZStr(req, alias);
        }
    }
    ZEND_HASH_FOREACH_END();
    return true;
}

void catAggregateSortBy(rrc *req, const AggregateSortBy &s)
{
    if (!s.properties || zend_hash_num_elements(s.properties) == 0)
        return;
    // Each property is two words, name and direction, so two properties send SORTBY 4.
    kelvoFtCatWordLong(req, ZEND_STRL("SORTBY"), 2 * static_cast<zend_long>(zend_hash_num_elements(s.properties)));
    zend_string *name;
    zval *direction;
    ZEND_HASH_FOREACH_STR_KEY_VAL(s.properties, name, direction)
    {
        kelvoRespCmdCatZStr(req, name);
        kelvoRespCmdCatZStr(req, Z_STR_P(kelvoDeref(direction)));
    }
    ZEND_HASH_FOREACH_END();
    if (s.max > 0)
        kelvoFtCatWordLong(req, ZEND_STRL("MAX"), s.max);
    if (s.withcount)
        kelvoCatWord(req, "WITHCOUNT");
}

void catApply(rrc *req, HashTable *apply)
{
    if (!apply)
        return;
    zend_string *alias;
    zval *expression;
    ZEND_HASH_FOREACH_STR_KEY_VAL(apply, alias, expression)
    {
        // Each entry becomes its own APPLY expression AS alias clause, in array order.
        kelvoCatWord(req, "APPLY");
        kelvoRespCmdCatZStr(req, Z_STR_P(expression));
        kelvoCatWord(req, "AS");
        kelvoRespCmdCatZStr(req, alias);
    }
    ZEND_HASH_FOREACH_END();
}

void catCursor(rrc *req, const Cursor &c)
{
    if (!c.on)
        return;
    kelvoCatWord(req, "WITHCURSOR");
    if (c.count > 0)
        kelvoFtCatWordLong(req, ZEND_STRL("COUNT"), c.count);
    if (c.maxidle > 0)
        kelvoFtCatWordLong(req, ZEND_STRL("MAXIDLE"), c.maxidle);
}

/* PARAMS of an aggregation: a flat list [name, value, ...] goes as it is; name => value pairs, as
 * ftSearch takes them, go as their names and values, so the count is never odd for them. */
bool catAggregateParams(rrc *req, HashTable *params)
{
    if (!params || zend_hash_num_elements(params) == 0)
        return true;
    bool pairs = true;
    zend_string *name;
    // pairs stays true only while every key is a string. A single integer key sends the whole
    // array as a flat counted list.
    ZEND_HASH_FOREACH_STR_KEY(params, name) { pairs = pairs && name; }
    ZEND_HASH_FOREACH_END();
    // ['x' => 1, 'y' => 2] goes out as PARAMS 4 x 1 y 2. ['x', 1, 'y', 2] goes through
    // kelvoFtCatCounted with its four values.
    if (pairs)
        return catParamPairs(req, params);
    return kelvoFtCatCounted(req, ZEND_STRL("PARAMS"), params);
}

bool catAggregateOptions(rrc *req, const AggregateOptions &o)
{
    catFlag(req, o.verbatim, ZEND_STRL("VERBATIM"));
    if (!catCountedIfAny(req, ZEND_STRL("LOAD"), o.load))
        return false;
    if (o.timeout > 0)
        kelvoFtCatWordLong(req, ZEND_STRL("TIMEOUT"), o.timeout);
    // A failed reducer word stops the build before SORTBY and the clauses after it are appended.
    if (!catGroupBy(req, o.groupby))
        return false;
    catAggregateSortBy(req, o.sortby);
    catApply(req, o.apply);
    catLimit(req, o.limit);
    kelvoFtCatWordString(req, ZEND_STRL("FILTER"), o.filter);
    catCursor(req, o.cursor);
    if (!catAggregateParams(req, o.params))
        return false;
    if (o.dialect > 0)
        kelvoFtCatWordLong(req, ZEND_STRL("DIALECT"), o.dialect);
    return true;
}

/* -- FT.SPELLCHECK ---------------------------------------------------------------------------- */

struct SpellOptions {
    zend_long distance = 0, dialect = 0;
    HashTable *include = nullptr, *exclude = nullptr;
};

/* dictionary => [term, ...]. */
int readDictionaries(HashTable **slot, zval *value, const char *refusal)
{
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("%s", refusal);
    zend_string *name;
    zval *terms;
    ZEND_HASH_FOREACH_STR_KEY_VAL(Z_ARRVAL_P(value), name, terms)
    {
        if (!name)
            return kelvoRefuse("Dictionary name is not specified");
        // The terms are only checked to be an array. Each term is tested when kelvoFtCatText sends
        // it.
        if (Z_TYPE_P(kelvoDeref(terms)) != IS_ARRAY)
            return kelvoRefuse("Dictionary terms must be array");
    }
    ZEND_HASH_FOREACH_END();
    *slot = Z_ARRVAL_P(value);
    return 0;
}

int readSpellOption(SpellOptions *o, zend_string *name, zval *value)
{
    if (kelvoIsWord(name, "DISTANCE"))
        return readCount(&o->distance, value, "DISTANCE must be non-negative integer");
    if (kelvoIsWord(name, "DIALECT"))
        return readCount(&o->dialect, value, "DIALECT must be non-negative integer");
    // Only TERMS is left to read; any other name is passed over.
    if (!kelvoIsWord(name, "TERMS"))
        return 0;
    if (Z_TYPE_P(value) != IS_ARRAY)
        return kelvoRefuse("Terms must be array");
    return kelvoFtEachOption(Z_ARRVAL_P(value), [o](zend_string *which, zval *v) {
        if (kelvoIsWord(which, "INCLUDE"))
            return readDictionaries(&o->include, v, "TERMS INCLUDE must be array");
        if (kelvoIsWord(which, "EXCLUDE"))
            return readDictionaries(&o->exclude, v, "TERMS EXCLUDE must be array");
        return 0;
    });
}

/* index query [options]: every option read and checked by `read` before anything goes out, then
 * the index (in the key space), the query and the clauses `cat` appends (false: refused). */
template <typename Options, typename Read, typename Cat>
int indexQueryBuilder(zend_execute_data *execute_data, rrc *req, robj *obj, Read read, Cat cat)
{
    zend_string *index, *query;
    HashTable *options = nullptr;
    // The builder takes two or three arguments: index and query as strings, then an array or null
    // for the options.
    ZEND_PARSE_PARAMETERS_START(2, 3)
    Z_PARAM_STR(index)
    Z_PARAM_STR(query)
    Z_PARAM_OPTIONAL
    Z_PARAM_ARRAY_HT_OR_NULL(options)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    Options o;
    // Nothing is written to req until every option has been read, so a refused option returns -1
    // before any word of the request goes out.
    if (options && kelvoFtEachOption(options, [&o, read](zend_string *n, zval *v) { return read(&o, n, v); }))
        return -1;
    /* A few words an option, each under twenty bytes: grown once here instead of word by word. */
    uint64_t words = 2 + 4 * uint64_t(options ? zend_hash_num_elements(options) : 0);
    // With three options, words is 2 + 12 = 14, so 280 bytes plus the lengths of the index and the
    // query are reserved.
    kelvoRespCmdReserve(req, words, 20 * words + ZSTR_LEN(index) + ZSTR_LEN(query));
    // The index is written through kelvoCatKey with the object, as a key name; the query goes out
    // as given.
    kelvoCatKey(req, obj, index);
    kelvoRespCmdCatZStr(req, query);
    return cat(o) ? 0 : -1;
}

} // namespace

/*
 * TERMS INCLUDE|EXCLUDE dictionary term... for each dictionary of the array. Dictionaries are
 * named like ftDictAdd names them, with the key prefix.
 */
bool kelvoRespCmdCatFtSpellCheckTerms(rrc *req, const robj *obj, HashTable *dictionaries, const char *word)
{
    if (!dictionaries)
        return true;
    zend_string *name;
    zval *terms;
    ZEND_HASH_FOREACH_STR_KEY_VAL(dictionaries, name, terms)
    {
        // Each dictionary gets its own TERMS clause. With INCLUDE, ['d1' => ['a'], 'd2' => ['b']]
        // sends TERMS INCLUDE d1 a TERMS INCLUDE d2 b, with the names written through kelvoCatKey.
        kelvoCatWord(req, "TERMS");
        kelvoRespCmdCatLen(req, word, strlen(word));
        kelvoCatKey(req, obj, name);
        zval *term;
        // Coming from readSpellOption, every terms value was checked to be an array by
        // readDictionaries.
        ZEND_HASH_FOREACH_VAL(Z_ARRVAL_P(kelvoDeref(terms)), term)
        {
            if (!kelvoFtCatText(req, term))
                return false;
        }
        ZEND_HASH_FOREACH_END();
    }
    ZEND_HASH_FOREACH_END();
    return true;
}

/* FT.SEARCH index query [clauses]. */
int kelvoFtSearchRCmd(zend_execute_data *execute_data, zval *, rrc *req, robj *obj)
{
    // The lambda captures obj because catSearchOptions writes INKEYS through kelvoCatKeyHt.
    return indexQueryBuilder<SearchOptions>(
        execute_data, req, obj, readSearchOption,
        [req, obj](const SearchOptions &o) { return catSearchOptions(req, obj, o); });
}

/* FT.AGGREGATE index query [clauses]. */
int kelvoFtAggregateRCmd(zend_execute_data *execute_data, zval *, rrc *req, robj *obj)
{
    return indexQueryBuilder<AggregateOptions>(
        execute_data, req, obj, readAggregateOption,
        [req](const AggregateOptions &o) { return catAggregateOptions(req, o); });
}

/*
 * FT.CURSOR READ|DEL index cursor [COUNT n]: the operation in the caller's letter case; the
 * index is the one the aggregation named, prefix included.
 */
int kelvoFtCursorRCmd(zend_execute_data *execute_data, zval *, rrc *req, robj *obj)
{
    zend_string *operation, *index, *cursor;
    HashTable *options = nullptr;
    ZEND_PARSE_PARAMETERS_START(3, 4)
    Z_PARAM_STR(operation)
    Z_PARAM_STR(index)
    Z_PARAM_STR(cursor)
    Z_PARAM_OPTIONAL
    Z_PARAM_ARRAY_HT_OR_NULL(options)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    // Only READ and DEL are accepted, matched by kelvoIsWord. The operation is then sent as the
    // caller wrote it.
    const bool read = kelvoIsWord(operation, "READ");
    if (!read && !kelvoIsWord(operation, "DEL"))
        return kelvoRefuse("Unknown operation '%s'", ZSTR_VAL(operation));
    zend_long count = 0;
    // COUNT is read only for READ; with DEL the options array is ignored. zval_get_long converts
    // without refusing, so a COUNT of 'abc' becomes 0 and sends nothing.
    if (read && options && kelvoFtEachOption(options, [&count](zend_string *name, zval *v) {
            if (kelvoIsWord(name, "COUNT"))
                count = zval_get_long(v);
            return 0;
        }))
        return -1;
    kelvoRespCmdCatZStr(req, operation);
    kelvoCatKey(req, obj, index);
    kelvoRespCmdCatZStr(req, cursor);
    if (count > 0)
        kelvoFtCatWordLong(req, ZEND_STRL("COUNT"), count);
    return 0;
}

/* FT.PROFILE index SEARCH|AGGREGATE [LIMITED] QUERY query. */
int kelvoFtProfileRCmd(zend_execute_data *execute_data, zval *, rrc *req, robj *obj)
{
    zend_string *index, *command, *query;
    bool limited = false;
    ZEND_PARSE_PARAMETERS_START(3, 4)
    Z_PARAM_STR(index)
    Z_PARAM_STR(command)
    Z_PARAM_STR(query)
    Z_PARAM_OPTIONAL
    Z_PARAM_BOOL(limited)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    // The command is checked before anything is written, so an invalid one leaves the request
    // empty.
    if (!kelvoIsWord(command, "SEARCH") && !kelvoIsWord(command, "AGGREGATE"))
        return kelvoRefuse("Invalid command '%s'", ZSTR_VAL(command));
    kelvoCatKey(req, obj, index);
    kelvoRespCmdCatZStr(req, command);
    // LIMITED, when asked for, goes between the command and QUERY.
    if (limited)
        kelvoCatWord(req, "LIMITED");
    kelvoCatWord(req, "QUERY");
    kelvoRespCmdCatZStr(req, query);
    return 0;
}

/* FT.SPELLCHECK index query [DISTANCE n] [TERMS ...] [DIALECT n]. */
int kelvoFtSpellCheckRCmd(zend_execute_data *execute_data, zval *, rrc *req, robj *obj)
{
    return indexQueryBuilder<SpellOptions>(execute_data, req, obj, readSpellOption, [req, obj](const SpellOptions &o) {
        // A distance of 0 or less sends no DISTANCE.
        if (o.distance > 0)
            kelvoFtCatWordLong(req, ZEND_STRL("DISTANCE"), o.distance);
        // INCLUDE dictionaries are sent before EXCLUDE ones. A term that cannot be sent fails the
        // whole build.
        if (!kelvoRespCmdCatFtSpellCheckTerms(req, obj, o.include, "INCLUDE") ||
            !kelvoRespCmdCatFtSpellCheckTerms(req, obj, o.exclude, "EXCLUDE"))
            return false;
        if (o.dialect > 0)
            kelvoFtCatWordLong(req, ZEND_STRL("DIALECT"), o.dialect);
        return true;
    });
}
