-- The new notes database: the notes table and the record every notes database must have.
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
    NodeTextRTFValue TEXT
);
CREATE INDEX DocumentsTreeNodesByKey ON DocumentsTreeNodes (NodeKeyValue);
-- Only the favorites rows need a lookup by the keywords field: indexing it for every row would
-- copy each note's rich text into the index.
CREATE INDEX DocumentsTreeNodesFavorites ON DocumentsTreeNodes (NodeTitle)
    WHERE NodeDocumentKeywords = '~~ZephiAccessAccessList~~';
INSERT INTO DocumentsTreeNodes (NodeKeyValue, NodeType) VALUES ('~DocsTreeDevelopment~', 'Control');
