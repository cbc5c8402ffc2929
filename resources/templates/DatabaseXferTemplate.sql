-- A branch transfer file: the notes table plus the columns that carry the outline's shape.
PRAGMA journal_mode = DELETE;
CREATE TABLE DocumentsTreeNodes (
    NodeKeyValue TEXT,
    NodeType TEXT,
    NodeTitle TEXT,
    NodeDocumentDescription TEXT,
    NodeDocumentURL TEXT,
    NodeDocumentAttributes TEXT,
    NodeDocumentKeywords TEXT,
    NodeCreateDateTime TEXT,
    NodeLastModDateTime TEXT,
    NodeLockedDateTime TEXT,
    NodeExclusivePassword TEXT,
    NodeModifyPassword TEXT,
    NodeReadPassword TEXT,
    NodeUpdatePassword TEXT,
    NodeUserFields TEXT,
    NodeTreeLinksValue TEXT,
    NodeKeysValue TEXT,
    NodeDocsValue TEXT,
    NodeTextValue TEXT,
    NodeTextRTFValue TEXT,
    ParentKeyValue TEXT,
    NodeTagValue TEXT,
    NodeImageValue INTEGER,
    NodeSortValue INTEGER
);
