<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>CredentialStore</name>
    <message>
        <source>The desktop&apos;s credential store did not answer in time.</source>
        <translation>Le trousseau du bureau n&apos;a pas répondu à temps.</translation>
    </message>
    <message>
        <source>The desktop&apos;s credential store refused the request: %1</source>
        <translation>Le trousseau du bureau a refusé la demande&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>IconCache</name>
    <message>
        <source>Incomplete file</source>
        <translation>Fichier incomplet</translation>
    </message>
</context>
<context>
    <name>KAbstractSharedItemModel</name>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>If you delete %1, you will &lt;b&gt;not&lt;/b&gt; be able to recover it.</source>
        <translation>Si vous supprimez %1, vous ne pourrez &lt;b&gt;pas&lt;/b&gt; le récupérer.</translation>
    </message>
    <message>
        <source>Are you sure you want to delete it ?</source>
        <translation>Êtes-vous sûr de vouloir le supprimer&#xa0;?</translation>
    </message>
    <message>
        <source>If you delete these %1 elements, you will &lt;b&gt;not&lt;/b&gt; be able to recover them.</source>
        <translation>Si vous supprimez ces %1 éléments, vous ne pourrez &lt;b&gt;pas&lt;/b&gt; les récupérer.</translation>
    </message>
    <message>
        <source>Are you sure you want to delete selected elements ?</source>
        <translation>Êtes-vous sûr de vouloir supprimer les éléments sélectionnés&#xa0;?</translation>
    </message>
    <message>
        <source>Are you sure you want to unshare %1 ?</source>
        <translation>Êtes-vous sûr de vouloir arrêter le partage de %1&#xa0;?</translation>
    </message>
    <message>
        <source>Are you sure you want to unshare these %1 shared folders ?</source>
        <translation>Êtes-vous sûr de vouloir arrêter le partage de ces %1 dossiers partagés&#xa0;?</translation>
    </message>
    <message>
        <source>Nothing was uploaded: an upload takes at most %L1 files, and folders at most %L2 levels deep.</source>
        <translation>Rien n&apos;a été envoyé&#xa0;: un envoi prend au plus %L1 fichiers, et des dossiers d&apos;au plus %L2 niveaux de profondeur.</translation>
    </message>
</context>
<context>
    <name>KActionList</name>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Open ${PRODUCTNAME}</source>
        <translation>Ouvrir ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Se déconnecter</translation>
    </message>
    <message>
        <source>Open with shell</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Go to his location</source>
        <translation>Aller à son emplacement</translation>
    </message>
    <message>
        <source>Share on Facebook</source>
        <translation>Partager sur Facebook</translation>
    </message>
    <message>
        <source>Parent folder</source>
        <translation>Dossier parent</translation>
    </message>
    <message>
        <source>Browse folder</source>
        <translation>Parcourir le dossier</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renommer</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Personnaliser</translation>
    </message>
    <message>
        <source>Start download</source>
        <translation>Démarrer le téléchargement</translation>
    </message>
    <message>
        <source>Modify shared folder</source>
        <translation>Modifier le dossier partagé</translation>
    </message>
    <message>
        <source>Set as folder thumbnail</source>
        <translation>Utiliser comme miniature du dossier</translation>
    </message>
    <message>
        <source>Unshare folder</source>
        <translation>Arrêter le partage du dossier</translation>
    </message>
    <message>
        <source>Rename my device</source>
        <translation>Renommer mon appareil</translation>
    </message>
    <message>
        <source>Share new folder</source>
        <translation>Partager un nouveau dossier</translation>
    </message>
    <message>
        <source>Create new directory</source>
        <translation>Créer un nouveau dossier</translation>
    </message>
    <message>
        <source>Upload files</source>
        <translation>Envoyer des fichiers</translation>
    </message>
    <message>
        <source>Pause upload</source>
        <translation>Suspendre l&apos;envoi</translation>
    </message>
    <message>
        <source>Resume upload</source>
        <translation>Reprendre l&apos;envoi</translation>
    </message>
    <message>
        <source>Delete upload</source>
        <translation>Supprimer l&apos;envoi</translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation>Suspendre le téléchargement</translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation>Reprendre le téléchargement</translation>
    </message>
    <message>
        <source>Delete download</source>
        <translation>Supprimer le téléchargement</translation>
    </message>
    <message>
        <source>Play download</source>
        <translation>Lire le téléchargement</translation>
    </message>
    <message>
        <source>Upload now</source>
        <translation>Envoyer maintenant</translation>
    </message>
    <message>
        <source>Shutdown computer when transfer is completed</source>
        <translation>Éteindre l&apos;ordinateur à la fin des transferts</translation>
    </message>
    <message>
        <source>Cancel shutdown</source>
        <translation>Annuler l&apos;extinction</translation>
    </message>
    <message>
        <source>Pause transfers</source>
        <translation>Suspendre les transferts</translation>
    </message>
    <message>
        <source>Resume transfers</source>
        <translation>Reprendre les transferts</translation>
    </message>
    <message>
        <source>Delete transfers</source>
        <translation>Supprimer les transferts</translation>
    </message>
    <message>
        <source>Add new contact into the category</source>
        <translation>Ajouter un nouveau contact à la catégorie</translation>
    </message>
    <message>
        <source>Edit category</source>
        <translation>Modifier la catégorie</translation>
    </message>
    <message>
        <source>Delete category</source>
        <translation>Supprimer la catégorie</translation>
    </message>
    <message>
        <source>Accept all invitations</source>
        <translation>Accepter toutes les invitations</translation>
    </message>
    <message>
        <source>Refuse all invitations</source>
        <translation>Refuser toutes les invitations</translation>
    </message>
    <message>
        <source>Add new contact into the community</source>
        <translation>Ajouter un nouveau contact à la communauté</translation>
    </message>
    <message>
        <source>Edit community</source>
        <translation>Modifier la communauté</translation>
    </message>
    <message>
        <source>Delete community</source>
        <translation>Supprimer la communauté</translation>
    </message>
    <message>
        <source>Leave community</source>
        <translation>Quitter la communauté</translation>
    </message>
    <message>
        <source>Cancel invitation</source>
        <translation>Annuler l&apos;invitation</translation>
    </message>
    <message>
        <source>View user</source>
        <translation>Voir l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Browse folders</source>
        <translation>Parcourir les dossiers</translation>
    </message>
    <message>
        <source>Send message</source>
        <translation>Envoyer un message</translation>
    </message>
    <message>
        <source>Edit my profile</source>
        <translation>Modifier mon profil</translation>
    </message>
    <message>
        <source>Edit my message</source>
        <translation>Modifier mon message</translation>
    </message>
    <message>
        <source>Rename user</source>
        <translation>Renommer l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Edit note</source>
        <translation>Modifier la note</translation>
    </message>
    <message>
        <source>Delete user</source>
        <translation>Supprimer l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Accept invitation</source>
        <translation>Accepter l&apos;invitation</translation>
    </message>
    <message>
        <source>Refuse invitation</source>
        <translation>Refuser l&apos;invitation</translation>
    </message>
    <message>
        <source>Cancel banishment</source>
        <translation>Débloquer l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Remove invitation</source>
        <translation>Supprimer l&apos;invitation</translation>
    </message>
    <message>
        <source>Invite again the user</source>
        <translation>Inviter à nouveau l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Modify the invitation</source>
        <translation>Modifier l&apos;invitation</translation>
    </message>
    <message>
        <source>Accept invitations</source>
        <translation>Accepter les invitations</translation>
    </message>
    <message>
        <source>Refuse invitations</source>
        <translation>Refuser les invitations</translation>
    </message>
    <message>
        <source>Delete users</source>
        <translation>Supprimer les utilisateurs</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Téléchargements</translation>
    </message>
    <message>
        <source>Show downloads folder with explorer</source>
        <translation>Ouvrir le dossier des téléchargements</translation>
    </message>
</context>
<context>
    <name>KChat</name>
    <message>
        <source>Bell received</source>
        <translation>Sonnerie reçue</translation>
    </message>
    <message>
        <source>%1 have accepted the request to recommend you to her users.</source>
        <translation>%1 a accepté de vous recommander à ses utilisateurs.</translation>
    </message>
    <message>
        <source>%1 have accepted the request to recommend you to his users.</source>
        <translation>%1 a accepté de vous recommander à ses utilisateurs.</translation>
    </message>
    <message>
        <source>You have accepted the request to recommend her to your users.</source>
        <translation>Vous avez accepté de la recommander à vos utilisateurs.</translation>
    </message>
    <message>
        <source>You have accepted the request to recommend him to your users.</source>
        <translation>Vous avez accepté de le recommander à vos utilisateurs.</translation>
    </message>
    <message>
        <source>No user connected.</source>
        <translation>Aucun utilisateur connecté.</translation>
    </message>
    <message>
        <source>I recommend you to invite %1. ;-)</source>
        <translation>Je vous recommande d&apos;inviter %1. ;-)</translation>
    </message>
</context>
<context>
    <name>KCmdChangeStatusText</name>
    <message>
        <source>Status message (WIP)</source>
        <translation>Message d&apos;état</translation>
    </message>
    <message>
        <source>Enter your status message</source>
        <translation>Saisissez votre message d&apos;état</translation>
    </message>
    <message>
        <source>Status message</source>
        <translation>Message d&apos;état</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>Enter a comment on the user</source>
        <translation>Saisissez un commentaire sur l&apos;utilisateur</translation>
    </message>
</context>
<context>
    <name>KCmdDeleteObjects</name>
    <message>
        <source>You will delete </source>
        <translation>Vous allez supprimer </translation>
    </message>
    <message>
        <source>%1 from your blocked list. If you want this user to be a part of your network again, you &apos;ll have to invite him again</source>
        <translation>%1 de votre liste des utilisateurs bloqués. Si vous souhaitez que cet utilisateur fasse de nouveau partie de votre réseau, vous devrez l&apos;inviter à nouveau</translation>
    </message>
    <message>
        <source>the user %1</source>
        <translation>l&apos;utilisateur %1</translation>
    </message>
    <message>
        <source>Bann user</source>
        <translation>Bloquer l&apos;utilisateur</translation>
    </message>
    <message>
        <source>%1 users from your blocked list. If you want theses users to be a part of your network again, you&apos;ll have to invite them again</source>
        <translation>%1 utilisateurs de votre liste des utilisateurs bloqués. Si vous souhaitez que ces utilisateurs fassent de nouveau partie de votre réseau, vous devrez les inviter à nouveau</translation>
    </message>
    <message>
        <source>%1 users</source>
        <translation>%1 utilisateurs</translation>
    </message>
    <message>
        <source>Bann users</source>
        <translation>Bloquer les utilisateurs</translation>
    </message>
    <message>
        <source> and </source>
        <translation> et </translation>
    </message>
    <message>
        <source>the group %1</source>
        <translation>le groupe %1</translation>
    </message>
    <message>
        <source>%1 groups</source>
        <translation>%1 groupes</translation>
    </message>
    <message>
        <source>Are you sure ?</source>
        <translation>Êtes-vous sûr&#xa0;?</translation>
    </message>
    <message>
        <source>Deletion of a group</source>
        <translation>Suppression d&apos;un groupe</translation>
    </message>
    <message>
        <source>Deletion of several groups</source>
        <translation>Suppression de plusieurs groupes</translation>
    </message>
    <message>
        <source>Deletion of a blocked user</source>
        <translation>Suppression d&apos;un utilisateur bloqué</translation>
    </message>
    <message>
        <source>Deletion of a user</source>
        <translation>Suppression d&apos;un utilisateur</translation>
    </message>
    <message>
        <source>Deletion of several blocked users</source>
        <translation>Suppression de plusieurs utilisateurs bloqués</translation>
    </message>
    <message>
        <source>Deletion of several users</source>
        <translation>Suppression de plusieurs utilisateurs</translation>
    </message>
    <message>
        <source>Deletion</source>
        <translation>Suppression</translation>
    </message>
</context>
<context>
    <name>KCmdRenameObject</name>
    <message>
        <source>Surname</source>
        <translation>Surnom</translation>
    </message>
    <message>
        <source>Enter a surname for the user</source>
        <translation>Saisissez un surnom pour l&apos;utilisateur</translation>
    </message>
</context>
<context>
    <name>KConnectionShare</name>
    <message>
        <source>New folder</source>
        <translation>Nouveau dossier</translation>
    </message>
</context>
<context>
    <name>KGroup</name>
    <message>
        <source>This name is already used</source>
        <translation>Ce nom est déjà utilisé</translation>
    </message>
    <message>
        <source>The name should have between 1 and 32 chars.
You can&apos;t use %1.</source>
        <translation>Le nom doit comporter entre 1 et 32 caractères.
Vous ne pouvez pas utiliser %1.</translation>
    </message>
    <message>
        <source>The password must have between 1 and 16 characters. It can only contains letters, digits or the following characters: -.*_</source>
        <translation>Le mot de passe doit comporter entre 1 et 16 caractères. Il ne peut contenir que des lettres, des chiffres ou les caractères suivants&#xa0;: -.*_</translation>
    </message>
    <message>
        <source>Default group</source>
        <translation>Groupe par défaut</translation>
    </message>
</context>
<context>
    <name>KGroupChat</name>
    <message>
        <source>Your messages will be sent to all the users of the group %1</source>
        <translation>Vos messages seront envoyés à tous les utilisateurs du groupe %1</translation>
    </message>
    <message>
        <source>Your messages will be sent to all the connected users of the group %1</source>
        <translation>Vos messages seront envoyés à tous les utilisateurs connectés du groupe %1</translation>
    </message>
</context>
<context>
    <name>KNetwork</name>
    <message>
        <source>Do you want to download %1 from %2 ?</source>
        <translation>Voulez-vous télécharger %1 depuis %2&#xa0;?</translation>
    </message>
    <message>
        <source>Do you want to invite %1 with this message:&lt;br&gt;%2 ?</source>
        <translation>Voulez-vous inviter %1 avec ce message&#xa0;:&lt;br&gt;%2&#xa0;?</translation>
    </message>
    <message>
        <source>Do you want to invite %1 ?</source>
        <translation>Voulez-vous inviter %1&#xa0;?</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>The password must have between 6 and 16 characters. It can only contains letters, digits or the following characters: -.*_</source>
        <translation>Le mot de passe doit comporter entre 6 et 16 caractères. Il ne peut contenir que des lettres, des chiffres ou les caractères suivants&#xa0;: -.*_</translation>
    </message>
    <message>
        <source>You cannot invite yourself</source>
        <translation>Vous ne pouvez pas vous inviter vous-même</translation>
    </message>
    <message>
        <source>You cannot download a file from yourself</source>
        <translation>Vous ne pouvez pas télécharger un fichier qui vient de vous</translation>
    </message>
    <message>
        <source>%1 is already in your network</source>
        <translation>%1 fait déjà partie de votre réseau</translation>
    </message>
    <message>
        <source>User not found</source>
        <translation>Utilisateur introuvable</translation>
    </message>
</context>
<context>
    <name>KNetworkChat</name>
    <message>
        <source>This message could not be delivered to %1:</source>
        <translation>Ce message n&apos;a pas pu être remis à %1&#xa0;:</translation>
    </message>
</context>
<context>
    <name>KNetworkViewDelegate</name>
    <message>
        <source>Invalid input</source>
        <translation>Saisie invalide</translation>
    </message>
</context>
<context>
    <name>KNetworkViewModel</name>
    <message>
        <source>Unconnected users</source>
        <translation>Utilisateurs hors ligne</translation>
    </message>
    <message>
        <source>All users</source>
        <translation>Tous les utilisateurs</translation>
    </message>
    <message>
        <source>Banned users</source>
        <translation>Utilisateurs bloqués</translation>
    </message>
    <message>
        <source>Received Invitations</source>
        <translation>Invitations reçues</translation>
    </message>
    <message>
        <source>Unreachable</source>
        <translation>Injoignable</translation>
    </message>
    <message>
        <source>Connected with my other device</source>
        <translation>Connecté avec mon autre appareil</translation>
    </message>
</context>
<context>
    <name>KObject</name>
    <message>
        <source>Deleting...</source>
        <translation>Suppression...</translation>
    </message>
    <message>
        <source>Renaming...</source>
        <translation>Renommage...</translation>
    </message>
    <message>
        <source>Updating profile...</source>
        <translation>Mise à jour du profil...</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>Mise à jour...</translation>
    </message>
</context>
<context>
    <name>KObjectValidator</name>
    <message>
        <source>The name cannot contain these characters: %1</source>
        <translation>Le nom ne peut pas contenir ces caractères&#xa0;: %1</translation>
    </message>
    <message>
        <source>The surname cannot contain these characters: %1</source>
        <translation>Le surnom ne peut pas contenir ces caractères&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>KPublicChat</name>
    <message>
        <source>Your messages will be sent to all your users</source>
        <translation>Vos messages seront envoyés à tous vos utilisateurs</translation>
    </message>
    <message>
        <source>Your messages will be sent to all your connected users</source>
        <translation>Vos messages seront envoyés à tous vos utilisateurs connectés</translation>
    </message>
    <message>
        <source>%1 is writing message</source>
        <translation>%1 écrit un message</translation>
    </message>
    <message>
        <source>%1 are writing message</source>
        <translation>%1 écrivent un message</translation>
    </message>
    <message>
        <source>You have asked to all your users to recommend you to their users. Please wait for theirs answers.</source>
        <translation>Vous avez demandé à tous vos utilisateurs de vous recommander à leurs utilisateurs. Veuillez attendre leurs réponses.</translation>
    </message>
    <message>
        <source>%1 have asked to all her users to recommend you to their users.</source>
        <translation>%1 a demandé à tous ses utilisateurs de la recommander à leurs utilisateurs.</translation>
    </message>
    <message>
        <source>%1 have asked to all his users to recommend you to their users.</source>
        <translation>%1 a demandé à tous ses utilisateurs de le recommander à leurs utilisateurs.</translation>
    </message>
</context>
<context>
    <name>KSearchItemModel</name>
    <message>
        <source>The search is completed</source>
        <translation>La recherche est terminée</translation>
    </message>
    <message>
        <source>Searching... (Waiting for %1 users result)</source>
        <translation>Recherche... (en attente des résultats de %1 utilisateurs)</translation>
    </message>
    <message>
        <source>Searching...(Waiting for %1&apos;s result)</source>
        <translation>Recherche... (en attente des résultats de %1)</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Recherche...</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Modification date</source>
        <translation>Date de modification</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Emplacement</translation>
    </message>
</context>
<context>
    <name>KSharedCustom</name>
    <message>
        <source>The new picture could not be written to the disk (it may be full), so the picture stays as it was.</source>
        <translation>La nouvelle image n&apos;a pas pu être écrite sur le disque (il est peut-être plein)&#xa0;: l&apos;image reste telle qu&apos;elle était.</translation>
    </message>
</context>
<context>
    <name>KSharedDirectory</name>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
</context>
<context>
    <name>KSharedFolder</name>
    <message>
        <source>Read only</source>
        <translation>Lecture seule</translation>
    </message>
    <message>
        <source>Read/write</source>
        <translation>Lecture/écriture</translation>
    </message>
    <message>
        <source>Full access</source>
        <translation>Accès complet</translation>
    </message>
    <message>
        <source>Only visible</source>
        <translation>Visible uniquement</translation>
    </message>
    <message>
        <source>Protected by password</source>
        <translation>Protégé par mot de passe</translation>
    </message>
    <message>
        <source>Shared folder</source>
        <translation>Dossier partagé</translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation>Illimité</translation>
    </message>
</context>
<context>
    <name>KSharedFolderMe</name>
    <message>
        <source>The password of the shared folder %1 is missing from the desktop&apos;s credential store. No password opens the folder until a new one is set.</source>
        <translation>Le mot de passe du dossier partagé %1 est absent du trousseau du bureau. Aucun mot de passe n&apos;ouvre le dossier tant qu&apos;un nouveau n&apos;a pas été défini.</translation>
    </message>
    <message>
        <source>The password of the shared folder %1 could not be read: %2 No password opens the folder until it can be read or a new one is set.</source>
        <translation>Le mot de passe du dossier partagé %1 n&apos;a pas pu être lu&#xa0;: %2 Aucun mot de passe n&apos;ouvre le dossier tant qu&apos;il ne peut pas être lu ou qu&apos;un nouveau n&apos;a pas été défini.</translation>
    </message>
    <message>
        <source>The password of the shared folder %1 could not be kept: %2</source>
        <translation>Le mot de passe du dossier partagé %1 n&apos;a pas pu être conservé&#xa0;: %2</translation>
    </message>
    <message>
        <source>The former password of the shared folder %1 could not be removed: %2</source>
        <translation>L&apos;ancien mot de passe du dossier partagé %1 n&apos;a pas pu être supprimé&#xa0;: %2</translation>
    </message>
    <message>
        <source>The password of the shared folder %1 could not be moved into the desktop&apos;s credential store: %2</source>
        <translation>Le mot de passe du dossier partagé %1 n&apos;a pas pu être déplacé dans le trousseau du bureau&#xa0;: %2</translation>
    </message>
    <message>
        <source>The settings of the shared folder %1 could not be saved: %2</source>
        <translation>Les paramètres du dossier partagé %1 n&apos;ont pas pu être enregistrés&#xa0;: %2</translation>
    </message>
    <message>
        <source>Name must have between 1 and 200 characters</source>
        <translation>Le nom doit comporter entre 1 et 200 caractères</translation>
    </message>
    <message>
        <source>The name cannot contain these characters: </source>
        <translation>Le nom ne peut pas contenir ces caractères&#xa0;: </translation>
    </message>
    <message>
        <source>This name is not allowed</source>
        <translation>Ce nom n&apos;est pas autorisé</translation>
    </message>
    <message>
        <source>This name is already used</source>
        <translation>Ce nom est déjà utilisé</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tous</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source> (Available from private area)</source>
        <translation> (accessible depuis l&apos;espace privé)</translation>
    </message>
</context>
<context>
    <name>KSharedItem</name>
    <message>
        <source>Renaming...</source>
        <translation>Renommage...</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>Suppression...</translation>
    </message>
    <message>
        <source>(Incomplete)</source>
        <translation>(Incomplet)</translation>
    </message>
    <message>
        <source>Updating content...</source>
        <translation>Mise à jour du contenu...</translation>
    </message>
</context>
<context>
    <name>KSharedItemDelegate</name>
    <message>
        <source>New</source>
        <translation>Nouveau</translation>
    </message>
</context>
<context>
    <name>KSharedItemModel</name>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Modification date</source>
        <translation>Date de modification</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Choose files to upload in %1</source>
        <translation>Choisissez les fichiers à envoyer dans %1</translation>
    </message>
    <message>
        <source>The path doesn&apos;t exist</source>
        <translation>Le chemin n&apos;existe pas</translation>
    </message>
    <message>
        <source>Updating content...</source>
        <translation>Mise à jour du contenu...</translation>
    </message>
    <message>
        <source>Creating new directory...</source>
        <translation>Création du nouveau dossier...</translation>
    </message>
    <message>
        <source>The source path doesn&apos;t exist</source>
        <translation>Le chemin source n&apos;existe pas</translation>
    </message>
    <message>
        <source>This folder can be written to but is limited at %1</source>
        <translation>Ce dossier est accessible en écriture, dans la limite de %1</translation>
    </message>
    <message>
        <source>This folder can be written to</source>
        <translation>Ce dossier est accessible en écriture</translation>
    </message>
    <message>
        <source>This folder is only visible</source>
        <translation>Ce dossier est seulement visible</translation>
    </message>
    <message>
        <source>This user is not connected</source>
        <translation>Cet utilisateur n&apos;est pas connecté</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>Connected via VPN</source>
        <translation>Connecté via le VPN</translation>
    </message>
</context>
<context>
    <name>KSharedItemValidator</name>
    <message>
        <source>The name cannot contain these characters: </source>
        <translation>Le nom ne peut pas contenir ces caractères&#xa0;: </translation>
    </message>
</context>
<context>
    <name>KTrafficDownloadDirectory</name>
    <message>
        <source>%1 (1 file)</source>
        <translation>%1 (1 fichier)</translation>
    </message>
    <message>
        <source>%1 (%2 files)</source>
        <translation>%1 (%2 fichiers)</translation>
    </message>
    <message numerus="yes">
        <source>%1: %2, and %n other file(s)</source>
        <translation>
            <numerusform>%1&#xa0;: %2, et %n autre fichier</numerusform>
            <numerusform>%1&#xa0;: %2, et %n autres fichiers</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1&#xa0;: %2</translation>
    </message>
</context>
<context>
    <name>KTrafficDownloadFile</name>
    <message>
        <source>%1/%2 users</source>
        <translation>%1/%2 utilisateurs</translation>
    </message>
</context>
<context>
    <name>KTrafficItem</name>
    <message>
        <source>User deleted</source>
        <translation>Utilisateur supprimé</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>User out of your private network</source>
        <translation>Utilisateur hors de votre réseau privé</translation>
    </message>
    <message>
        <source>Queued by %1</source>
        <translation>En attente chez %1</translation>
    </message>
    <message>
        <source>Offline user</source>
        <translation>Utilisateur hors ligne</translation>
    </message>
    <message>
        <source>Aborted (%1)</source>
        <translation>Abandonné (%1)</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Abandonné</translation>
    </message>
    <message>
        <source>Queued by me</source>
        <translation>En attente chez moi</translation>
    </message>
    <message>
        <source>remote</source>
        <translation>le contact distant</translation>
    </message>
    <message>
        <source>Requesting...</source>
        <translation>Demande en cours...</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>Préparation...</translation>
    </message>
    <message>
        <source>Uploading...</source>
        <translation>Envoi en cours...</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Téléchargement en cours...</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Fichier introuvable</translation>
    </message>
    <message>
        <source>File modified</source>
        <translation>Fichier modifié</translation>
    </message>
    <message>
        <source>File already exists</source>
        <translation>Le fichier existe déjà</translation>
    </message>
    <message>
        <source>Read error</source>
        <translation>Erreur de lecture</translation>
    </message>
    <message>
        <source>Write error</source>
        <translation>Erreur d&apos;écriture</translation>
    </message>
    <message>
        <source>Protected</source>
        <translation>Protégé</translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation>Supprimé</translation>
    </message>
    <message>
        <source>Unknown user</source>
        <translation>Utilisateur inconnu</translation>
    </message>
    <message>
        <source>Destination folder not found</source>
        <translation>Dossier de destination introuvable</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>Quota overflow</source>
        <translation>Quota dépassé</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Disque plein</translation>
    </message>
    <message>
        <source>Quota reached for %1</source>
        <translation>Quota atteint pour %1</translation>
    </message>
    <message>
        <source>Quota reached</source>
        <translation>Quota atteint</translation>
    </message>
    <message>
        <source>Paused by me</source>
        <translation>Suspendu par moi</translation>
    </message>
    <message>
        <source>Paused by %1</source>
        <translation>Suspendu par %1</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Suspendu</translation>
    </message>
    <message>
        <source>Damaged record</source>
        <translation>Suivi du téléchargement endommagé</translation>
    </message>
    <message>
        <source>Files left out</source>
        <translation>Fichiers laissés de côté</translation>
    </message>
</context>
<context>
    <name>KTrafficItemDelegate</name>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
</context>
<context>
    <name>KTrafficItemModel</name>
    <message>
        <source>Downloads</source>
        <translation>Téléchargements</translation>
    </message>
    <message>
        <source>Uploads</source>
        <translation>Envois</translation>
    </message>
    <message>
        <source>Uploads to private area</source>
        <translation>Envois vers l&apos;espace privé</translation>
    </message>
    <message>
        <source>Audio/video preview</source>
        <translation>Aperçu audio/vidéo</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>State</source>
        <translation>État</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Vitesse</translation>
    </message>
    <message>
        <source>Remaining time</source>
        <translation>Temps restant</translation>
    </message>
    <message>
        <source>Shutdown</source>
        <translation>Extinction</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>If you delete the transfer, you will not be able to resume it.&lt;br&gt;Are you sure that you want to delete &lt;b&gt;%1&lt;/b&gt; ?</source>
        <translation>Si vous supprimez le transfert, vous ne pourrez pas le reprendre.&lt;br&gt;Êtes-vous sûr de vouloir supprimer &lt;b&gt;%1&lt;/b&gt;&#xa0;?</translation>
    </message>
    <message>
        <source>All transfers</source>
        <translation>Tous les transferts</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>If you delete those %1 transfers, you will not be able to resume them.&lt;br&gt;Are you sure that you want to delete them ?</source>
        <translation>Si vous supprimez ces %1 transferts, vous ne pourrez pas les reprendre.&lt;br&gt;Êtes-vous sûr de vouloir les supprimer&#xa0;?</translation>
    </message>
</context>
<context>
    <name>KTranslator</name>
    <message>
        <source>system</source>
        <translation>french</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Translator</source>
        <translation>X</translation>
    </message>
    <message>
        <source>en</source>
        <translation>fr</translation>
    </message>
    <message>
        <source>Translated by %1</source>
        <translation>Traduit par %1</translation>
    </message>
    <message>
        <source>Undefined date</source>
        <translation>Date non définie</translation>
    </message>
    <message>
        <source>today</source>
        <translation>aujourd&apos;hui</translation>
    </message>
    <message>
        <source>yesterday</source>
        <translation>hier</translation>
    </message>
    <message>
        <source>the %1</source>
        <translation>le %1</translation>
    </message>
    <message>
        <source>monday</source>
        <translation>lundi</translation>
    </message>
    <message>
        <source>tuesday</source>
        <translation>mardi</translation>
    </message>
    <message>
        <source>wednesday</source>
        <translation>mercredi</translation>
    </message>
    <message>
        <source>thursday</source>
        <translation>jeudi</translation>
    </message>
    <message>
        <source>friday</source>
        <translation>vendredi</translation>
    </message>
    <message>
        <source>saturday</source>
        <translation>samedi</translation>
    </message>
    <message>
        <source>sunday</source>
        <translation>dimanche</translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation>%1 jours</translation>
    </message>
    <message>
        <source>MM/dd/yyyy hh:mm AP</source>
        <translation>dd/MM/yyyy HH:mm</translation>
    </message>
    <message>
        <source>MMMM d, yyyy</source>
        <translation>d MMMM yyyy</translation>
    </message>
    <message>
        <source>%2 (%1 years)</source>
        <translation>%2 (%1 ans)</translation>
    </message>
    <message>
        <source>always</source>
        <translation>toujours</translation>
    </message>
    <message>
        <source>1 year</source>
        <translation>1 an</translation>
    </message>
    <message>
        <source>%1 years</source>
        <translation>%1 ans</translation>
    </message>
    <message>
        <source>1 month</source>
        <translation>1 mois</translation>
    </message>
    <message>
        <source>%1 months</source>
        <translation>%1 mois</translation>
    </message>
    <message>
        <source>and</source>
        <translation>et</translation>
    </message>
    <message>
        <source>In my network since %1</source>
        <translation>Dans mon réseau depuis&#xa0;: %1</translation>
    </message>
    <message>
        <source>Invited in my network since %1</source>
        <translation>Invité dans mon réseau depuis&#xa0;: %1</translation>
    </message>
    <message>
        <source>User who invites me in his/her network since %1</source>
        <translation>M&apos;invite dans son réseau depuis&#xa0;: %1</translation>
    </message>
    <message>
        <source>Banned from my network</source>
        <translation>Bloqué dans mon réseau</translation>
    </message>
    <message>
        <source>Me</source>
        <translation>Moi</translation>
    </message>
    <message>
        <source>Accepted user</source>
        <translation>Utilisateur accepté</translation>
    </message>
    <message>
        <source>Invited user</source>
        <translation>Utilisateur invité</translation>
    </message>
    <message>
        <source>User who invites me</source>
        <translation>Utilisateur qui m&apos;invite</translation>
    </message>
    <message>
        <source>Banned user</source>
        <translation>Utilisateur bloqué</translation>
    </message>
    <message>
        <source>Type of user not found</source>
        <translation>Type d&apos;utilisateur introuvable</translation>
    </message>
    <message>
        <source>Unknown user type</source>
        <translation>Type d&apos;utilisateur inconnu</translation>
    </message>
    <message>
        <source>You don&apos;t have any invitation to answer</source>
        <translation>Vous n&apos;avez aucune invitation à laquelle répondre</translation>
    </message>
    <message>
        <source>You have 1 invitation waiting to be answered</source>
        <translation>Vous avez 1 invitation en attente de réponse</translation>
    </message>
    <message>
        <source>You have %1 invitations waiting to be answered</source>
        <translation>Vous avez %1 invitations en attente de réponse</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>B</source>
        <translation>o</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>Ko</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>To</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 fichier</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 fichiers</translation>
    </message>
    <message>
        <source>KB/s</source>
        <translation>Ko/s</translation>
    </message>
    <message>
        <source>MB/s</source>
        <translation>Mo/s</translation>
    </message>
</context>
<context>
    <name>KUser</name>
    <message>
        <source>This surname is already used for another user</source>
        <translation>Ce surnom est déjà utilisé pour un autre utilisateur</translation>
    </message>
    <message>
        <source>Surname can&apos;t exeed 32 characters.</source>
        <translation>Le surnom ne peut pas dépasser 32 caractères.</translation>
    </message>
    <message>
        <source>Following characters are forbidden: %1</source>
        <translation>Les caractères suivants sont interdits&#xa0;: %1</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Homme</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Femme</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
</context>
<context>
    <name>KUserAccepted</name>
    <message>
        <source>Available</source>
        <translation>Disponible</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Occupé</translation>
    </message>
    <message>
        <source>Away</source>
        <translation>Absent</translation>
    </message>
    <message>
        <source>Unconnected</source>
        <translation>Hors ligne</translation>
    </message>
    <message>
        <source>Connected with my other device</source>
        <translation>Connecté avec mon autre appareil</translation>
    </message>
    <message>
        <source>Unreachable</source>
        <translation>Injoignable</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation>Déconnexion...</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connexion...</translation>
    </message>
    <message>
        <source>Last connexion %1</source>
        <translation>Dernière connexion %1</translation>
    </message>
</context>
<context>
    <name>KUserChat</name>
    <message>
        <source>%1 is not connected</source>
        <translation>%1 n&apos;est pas connecté</translation>
    </message>
    <message>
        <source>%1 is away</source>
        <translation>%1 est absent</translation>
    </message>
    <message>
        <source>%1 is busy</source>
        <translation>%1 est occupé</translation>
    </message>
    <message>
        <source>%1 is writing message</source>
        <translation>%1 écrit un message</translation>
    </message>
    <message>
        <source>%1 would like you to recommend to your users to invite her.</source>
        <translation>%1 aimerait que vous recommandiez à vos utilisateurs de l&apos;inviter.</translation>
    </message>
    <message>
        <source>%1 would like you to recommend to your users to invite him.</source>
        <translation>%1 aimerait que vous recommandiez à vos utilisateurs de l&apos;inviter.</translation>
    </message>
    <message>
        <source>You have asked %1 to recommend you to her users. Please wait for hher answer.</source>
        <translation>Vous avez demandé à %1 de vous recommander à ses utilisateurs. Veuillez attendre sa réponse.</translation>
    </message>
    <message>
        <source>You have asked %1 to recommend you to his users. Please wait for his answer.</source>
        <translation>Vous avez demandé à %1 de vous recommander à ses utilisateurs. Veuillez attendre sa réponse.</translation>
    </message>
    <message>
        <source>This user is not connected, therefore you can&apos;t use the recommendation with her.</source>
        <translation>Cette utilisatrice n&apos;est pas connectée, vous ne pouvez donc pas utiliser la recommandation avec elle.</translation>
    </message>
    <message>
        <source>This user is not connected, therefore you can&apos;t use the recommendation with him.</source>
        <translation>Cet utilisateur n&apos;est pas connecté, vous ne pouvez donc pas utiliser la recommandation avec lui.</translation>
    </message>
</context>
<context>
    <name>KUserInviteMe</name>
    <message>
        <source>__LOCALIZED__:INVITEBYEMAIL</source>
        <translation>Invitation reçue par e-mail</translation>
    </message>
    <message>
        <source>__LOCALIZED__:INVITEBYFACEBOOK</source>
        <translation>Invitation reçue via Facebook</translation>
    </message>
</context>
<context>
    <name>KUserInvited</name>
    <message>
        <source>__LOCALIZED__:INVITEBYEMAIL</source>
        <translation>Invitation envoyée par e-mail</translation>
    </message>
    <message>
        <source>__LOCALIZED__:INVITEBYFACEBOOK</source>
        <translation>Invitation envoyée via Facebook</translation>
    </message>
    <message>
        <source>Invited on %1</source>
        <translation>Invité %1</translation>
    </message>
</context>
<context>
    <name>KUserMe</name>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
</context>
<context>
    <name>KUserModel</name>
    <message>
        <source>Your user</source>
        <translation>Vous</translation>
    </message>
    <message>
        <source>User into your network</source>
        <translation>Utilisateur de votre réseau</translation>
    </message>
    <message>
        <source>User who have refused you</source>
        <translation>Utilisateur qui a refusé votre invitation</translation>
    </message>
    <message>
        <source>User you have invited</source>
        <translation>Utilisateur que vous avez invité</translation>
    </message>
    <message>
        <source>User who invites you</source>
        <translation>Utilisateur qui vous invite</translation>
    </message>
    <message>
        <source>User you have blocked</source>
        <translation>Utilisateur que vous avez bloqué</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Last connection</source>
        <translation>Dernière connexion</translation>
    </message>
</context>
<context>
    <name>KUserSet</name>
    <message numerus="yes">
        <source>%n user(s)</source>
        <translation>
            <numerusform>%n utilisateur</numerusform>
            <numerusform>%n utilisateurs</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>KUserSetModel</name>
    <message>
        <source>Shared folders from %1</source>
        <translation>Dossiers partagés de %1</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Appareils</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
</context>
<context>
    <name>KViewDelegate</name>
    <message>
        <source>Invalid name</source>
        <translation>Nom invalide</translation>
    </message>
</context>
<context>
    <name>Name of the category in the profile</name>
    <message>
        <source>Local information</source>
        <translation>Informations locales</translation>
    </message>
    <message>
        <source>Private information</source>
        <translation>Informations privées</translation>
    </message>
    <message>
        <source>Public information</source>
        <translation>Informations publiques</translation>
    </message>
    <message>
        <source>Disponibility</source>
        <translation>Disponibilité</translation>
    </message>
    <message>
        <source>Hashtags</source>
        <translation>Hashtags</translation>
    </message>
    <message>
        <source>Other information</source>
        <translation>Autres informations</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Drive</source>
        <translation>Disque</translation>
    </message>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <comment>All other platforms</comment>
        <translation>Raccourci</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>The invitation you made has been accepted : </source>
        <translation>L&apos;invitation que vous avez envoyée a été acceptée&#xa0;: </translation>
    </message>
    <message>
        <source>The invitation you made has been accepted.</source>
        <translation>L&apos;invitation que vous avez envoyée a été acceptée.</translation>
    </message>
    <message>
        <source>${PRODUCTNAME} Downloads</source>
        <translation>Téléchargements ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Search results for &quot;%1&quot;</source>
        <translation>Résultats de la recherche « %1 »</translation>
    </message>
    <message numerus="yes">
        <source>%n connected user(s)</source>
        <translation>
            <numerusform>%n utilisateur connecté</numerusform>
            <numerusform>%n utilisateurs connectés</numerusform>
        </translation>
    </message>
    <message>
        <source>Download: %1</source>
        <translation>Téléchargement&#xa0;: %1</translation>
    </message>
    <message>
        <source>, Upload: %1</source>
        <translation>, Envoi&#xa0;: %1</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connexion...</translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation>Déconnexion...</translation>
    </message>
    <message>
        <source>New private message</source>
        <translation>Nouveau message privé</translation>
    </message>
    <message>
        <source>New public message</source>
        <translation>Nouveau message public</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
    <message>
        <source>Phone %1</source>
        <translation>Téléphone %1</translation>
    </message>
    <message>
        <source>Computer %1</source>
        <translation>Ordinateur %1</translation>
    </message>
</context>
<context>
    <name>WAnswerInvitations</name>
    <message>
        <source>Message (Optionnal)</source>
        <translation>Message (facultatif)</translation>
    </message>
    <message>
        <source>Destination group</source>
        <translation>Groupe de destination</translation>
    </message>
    <message>
        <source>Accept invitations</source>
        <translation>Accepter les invitations</translation>
    </message>
    <message>
        <source>Accept invitation</source>
        <translation>Accepter l&apos;invitation</translation>
    </message>
    <message>
        <source>Block users</source>
        <translation>Bloquer les utilisateurs</translation>
    </message>
    <message>
        <source>Block user</source>
        <translation>Bloquer l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Refuse invitations</source>
        <translation>Refuser les invitations</translation>
    </message>
    <message>
        <source>Refuse invitation</source>
        <translation>Refuser l&apos;invitation</translation>
    </message>
    <message>
        <source>Join a message to your answer</source>
        <translation>Ajoutez un message à votre réponse</translation>
    </message>
    <message>
        <source>Sending answers</source>
        <translation>Envoi des réponses</translation>
    </message>
    <message>
        <source>Sending answer</source>
        <translation>Envoi de la réponse</translation>
    </message>
    <message>
        <source>You have reached your user limit. You cannot have any more user.</source>
        <translation>Vous avez atteint votre limite d&apos;utilisateurs. Vous ne pouvez pas avoir davantage d&apos;utilisateurs.</translation>
    </message>
    <message>
        <source>At least one user has reached his/her user limit. He/She cannot have any more user.</source>
        <translation>Au moins un utilisateur a atteint sa limite d&apos;utilisateurs et ne peut pas en avoir davantage.</translation>
    </message>
    <message>
        <source>This user has reached his/her user limit. He/She cannot have any more user.</source>
        <translation>Cet utilisateur a atteint sa limite d&apos;utilisateurs et ne peut pas en avoir davantage.</translation>
    </message>
</context>
<context>
    <name>WAvatar</name>
    <message>
        <source>Drop a picture</source>
        <translation>Déposez une image</translation>
    </message>
    <message>
        <source>Cannot update the avatar</source>
        <translation>Impossible de mettre à jour l&apos;avatar</translation>
    </message>
    <message>
        <source>Modify my avatar</source>
        <translation>Modifier mon avatar</translation>
    </message>
</context>
<context>
    <name>WChangePasswd</name>
    <message>
        <source>Current password</source>
        <translation>Mot de passe actuel</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Nouveau mot de passe</translation>
    </message>
    <message>
        <source>Confirm the new password</source>
        <translation>Confirmez le nouveau mot de passe</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Modify your password</source>
        <translation>Modifiez votre mot de passe</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Mot de passe invalide</translation>
    </message>
    <message>
        <source>The password must have between 6 and 16 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation>Le mot de passe doit comporter entre 6 et 16 caractères. Il ne peut contenir que des lettres latines, des chiffres ou les caractères suivants&#xa0;: .-*_</translation>
    </message>
    <message>
        <source>Empty field</source>
        <translation>Champ vide</translation>
    </message>
    <message>
        <source>You must fill that field to change your password</source>
        <translation>Vous devez remplir ce champ pour changer votre mot de passe</translation>
    </message>
    <message>
        <source>The password confirmation is different.</source>
        <translation>La confirmation du mot de passe est différente.</translation>
    </message>
    <message>
        <source>Updating password...</source>
        <translation>Mise à jour du mot de passe...</translation>
    </message>
    <message>
        <source>The password you precised doesn&apos;t match.</source>
        <translation>Le mot de passe actuel saisi est incorrect.</translation>
    </message>
    <message>
        <source>Your password has been successfully changed</source>
        <translation>Votre mot de passe a bien été modifié</translation>
    </message>
</context>
<context>
    <name>WChangeValidationEmail</name>
    <message>
        <source>A new validation email for the username %1 will be send. You will have to read it for validating the new email address.</source>
        <translation>Un nouvel e-mail de validation va être envoyé pour le nom d&apos;utilisateur %1. Lisez-le pour valider la nouvelle adresse e-mail.</translation>
    </message>
    <message>
        <source>If you prefer to contact us...</source>
        <translation>Si vous préférez nous contacter...</translation>
    </message>
    <message>
        <source>Your password</source>
        <translation>Votre mot de passe</translation>
    </message>
    <message>
        <source>New email address</source>
        <translation>Nouvelle adresse e-mail</translation>
    </message>
    <message>
        <source>Validation email</source>
        <translation>E-mail de validation</translation>
    </message>
    <message>
        <source>Enter your password and the new email</source>
        <translation>Saisissez votre mot de passe et la nouvelle adresse e-mail</translation>
    </message>
    <message>
        <source>Updating email address...</source>
        <translation>Mise à jour de l&apos;adresse e-mail...</translation>
    </message>
    <message>
        <source>Validation email just sent to you. You should receive it soon.</source>
        <translation>Un e-mail de validation vient de vous être envoyé. Vous devriez le recevoir sous peu.</translation>
    </message>
</context>
<context>
    <name>WChat</name>
    <message>
        <source>Force the messages to be sent to offline users</source>
        <translation>Forcer l&apos;envoi des messages aux utilisateurs hors ligne</translation>
    </message>
    <message>
        <source>Bell</source>
        <translation>Sonnerie</translation>
    </message>
    <message>
        <source>Delete history</source>
        <translation>Supprimer l&apos;historique</translation>
    </message>
    <message>
        <source>Make me turn</source>
        <translation>Recommandez-moi</translation>
    </message>
    <message>
        <source>Report a bug with this chat</source>
        <translation>Signaler un problème avec cette discussion</translation>
    </message>
    <message>
        <source>Chat history</source>
        <translation>Historique de la discussion</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Making me turn sends a message to %1 asking him/her to tell their contacts to invite you</source>
        <translation>Envoie un message à %1 lui demandant de dire à ses contacts de vous inviter</translation>
    </message>
    <message>
        <source>Making me turn sends a message to all the connected contacts asking them to tell their contacts to invite you</source>
        <translation>Envoie un message à tous les contacts connectés leur demandant de dire à leurs contacts de vous inviter</translation>
    </message>
    <message>
        <source>Making me turn sends a message to all the contacts of the group &quot;%1&quot; asking them to tell their contacts to invite you</source>
        <translation>Envoie un message à tous les contacts du groupe « %1 » leur demandant de dire à leurs contacts de vous inviter</translation>
    </message>
    <message>
        <source>for %1</source>
        <translation>pour %1</translation>
    </message>
    <message>
        <source>Load full history</source>
        <translation>Charger tout l&apos;historique</translation>
    </message>
    <message>
        <source>Bell sent</source>
        <translation>Sonnerie envoyée</translation>
    </message>
    <message>
        <source>Explain the error. Your explanation is sent to the developers with the size of this chat&apos;s history; the messages themselves stay on this computer.</source>
        <translation>Expliquez le problème. Votre explication est envoyée aux développeurs avec la taille de l&apos;historique de cette discussion&#xa0;; les messages eux-mêmes restent sur cet ordinateur.</translation>
    </message>
    <message>
        <source>%1 recommends that I invite you</source>
        <translation>%1 me recommande de vous inviter</translation>
    </message>
    <message>
        <source>Invalid user</source>
        <translation>Utilisateur invalide</translation>
    </message>
    <message>
        <source>You can&apos;t recommend a user that is not in your network anymore</source>
        <translation>Vous ne pouvez pas recommander un utilisateur qui ne fait plus partie de votre réseau</translation>
    </message>
    <message>
        <source>Recommendation confirmation</source>
        <translation>Confirmation de la recommandation</translation>
    </message>
    <message>
        <source>Are you sure you want to recommend %1 to your contacts ?</source>
        <translation>Êtes-vous sûr de vouloir recommander %1 à vos contacts&#xa0;?</translation>
    </message>
    <message>
        <source>You are about to send a message to all your connected users to suggest them to invite %1. Once the message is sent, there is no way for you to cancel this operation.</source>
        <translation>Vous allez envoyer un message à tous vos utilisateurs connectés pour leur suggérer d&apos;inviter %1. Une fois le message envoyé, vous ne pourrez plus annuler cette opération.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; isn&apos;t in your network.&lt;br&gt;&lt;br&gt;Do you want to invite him ?</source>
        <translation>« %1 » ne fait pas partie de votre réseau.&lt;br&gt;&lt;br&gt;Voulez-vous l&apos;inviter&#xa0;?</translation>
    </message>
    <message>
        <source>Message too long</source>
        <translation>Message trop long</translation>
    </message>
    <message>
        <source>This message is too long to be sent. Shorten it, or send it in several parts.</source>
        <translation>Ce message est trop long pour être envoyé. Raccourcissez-le, ou envoyez-le en plusieurs parties.</translation>
    </message>
</context>
<context>
    <name>WChatOptions</name>
    <message>
        <source>Chat</source>
        <translation>Discussion</translation>
    </message>
    <message>
        <source>Modify your chat settings</source>
        <translation>Modifiez vos paramètres de discussion</translation>
    </message>
    <message>
        <source>All Chats</source>
        <translation>Toutes les discussions</translation>
    </message>
    <message>
        <source>Display smileys</source>
        <translation>Afficher les émoticônes</translation>
    </message>
    <message>
        <source>Display custom smileys</source>
        <translation>Afficher les émoticônes personnalisées</translation>
    </message>
    <message>
        <source>Public Chat</source>
        <translation>Discussion publique</translation>
    </message>
    <message>
        <source>User Private Chat</source>
        <translation>Discussions privées</translation>
    </message>
    <message>
        <source>Play sound when a new message incomes</source>
        <translation>Jouer un son à l&apos;arrivée d&apos;un nouveau message</translation>
    </message>
    <message>
        <source>Play the file</source>
        <translation>Écouter le fichier</translation>
    </message>
    <message>
        <source>Choose the alert sound</source>
        <translation>Choisir le son d&apos;alerte</translation>
    </message>
    <message>
        <source>Blink the window when a new message incomes</source>
        <translation>Faire clignoter la fenêtre à l&apos;arrivée d&apos;un nouveau message</translation>
    </message>
    <message>
        <source>Show a notification when a new message comes</source>
        <translation>Afficher une notification à l&apos;arrivée d&apos;un nouveau message</translation>
    </message>
    <message>
        <source>Clear public history</source>
        <translation>Effacer l&apos;historique public</translation>
    </message>
    <message>
        <source>Clear all user histories</source>
        <translation>Effacer tous les historiques privés</translation>
    </message>
    <message>
        <source>Select a file to be played when an incoming public message incomes</source>
        <translation>Choisissez le fichier à jouer à l&apos;arrivée d&apos;un message public</translation>
    </message>
    <message>
        <source>Select a file to be played when an incoming private message incomes</source>
        <translation>Choisissez le fichier à jouer à l&apos;arrivée d&apos;un message privé</translation>
    </message>
    <message>
        <source>Sound Files (*.wav)</source>
        <translation>Fichiers son (*.wav)</translation>
    </message>
</context>
<context>
    <name>WChatShortcut</name>
    <message>
        <source>Shortcuts</source>
        <translation>Raccourcis</translation>
    </message>
    <message>
        <source>Type in the shortcut for this picture</source>
        <translation>Saisissez le raccourci de cette image</translation>
    </message>
    <message>
        <source>&amp;Key sequence :</source>
        <translation>&amp;Séquence de touches&#xa0;:</translation>
    </message>
    <message>
        <source>Invalid sequence</source>
        <translation>Séquence invalide</translation>
    </message>
    <message>
        <source>This key sequence is already used. Please use another key sequence.</source>
        <translation>Cette séquence de touches est déjà utilisée. Veuillez en choisir une autre.</translation>
    </message>
</context>
<context>
    <name>WChatShortcuts</name>
    <message>
        <source>Add picture...</source>
        <translation>Ajouter une image...</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Raccourcis</translation>
    </message>
    <message>
        <source>Select a shortcut to be inserted</source>
        <translation>Choisissez un raccourci à insérer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Invalid sequence</source>
        <translation>Séquence invalide</translation>
    </message>
    <message>
        <source>The key sequence is too long.</source>
        <translation>La séquence de touches est trop longue.</translation>
    </message>
    <message>
        <source>The key sequence is already used.</source>
        <translation>La séquence de touches est déjà utilisée.</translation>
    </message>
    <message>
        <source>Pictures (</source>
        <translation>Images (</translation>
    </message>
    <message>
        <source>Choose picture for the new shortcut</source>
        <translation>Choisissez l&apos;image du nouveau raccourci</translation>
    </message>
    <message>
        <source>seq001</source>
        <translation>seq001</translation>
    </message>
    <message>
        <source>seq%1</source>
        <translation>seq%1</translation>
    </message>
</context>
<context>
    <name>WChatTextEdit</name>
    <message>
        <source>Go to the last message</source>
        <translation>Aller au dernier message</translation>
    </message>
    <message>
        <source>Reading history...</source>
        <translation>Lecture de l&apos;historique...</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Hors ligne</translation>
    </message>
    <message>
        <source>modify shortcut...</source>
        <translation>Modifier le raccourci...</translation>
    </message>
    <message>
        <source>Create new shortcut...</source>
        <translation>Créer un nouveau raccourci...</translation>
    </message>
</context>
<context>
    <name>WChatTextInput</name>
    <message>
        <source>Send</source>
        <translation>Envoyer</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>WChooseSharedFolders</name>
    <message>
        <source>All shared folders</source>
        <translation>Tous les dossiers partagés</translation>
    </message>
</context>
<context>
    <name>WCloseNetwork</name>
    <message>
        <source>Disconnection</source>
        <translation>Déconnexion</translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation>Déconnexion...</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
</context>
<context>
    <name>WColorButton</name>
    <message>
        <source>Text color (%1)</source>
        <translation>Couleur du texte (%1)</translation>
    </message>
    <message>
        <source>Text color</source>
        <translation>Couleur du texte</translation>
    </message>
</context>
<context>
    <name>WCountDown</name>
    <message>
        <source>Computer Shutdown</source>
        <translation>Extinction de l&apos;ordinateur</translation>
    </message>
    <message>
        <source>Shutdown of the computer planned</source>
        <translation>Extinction de l&apos;ordinateur programmée</translation>
    </message>
    <message>
        <source>You computer will shutdown in %1 seconds</source>
        <translation>Votre ordinateur va s&apos;éteindre dans %1 secondes</translation>
    </message>
</context>
<context>
    <name>WCreateDownloads</name>
    <message>
        <source>Directories request</source>
        <translation>Demande des dossiers</translation>
    </message>
    <message>
        <source>No files</source>
        <translation>Aucun fichier</translation>
    </message>
    <message>
        <source>Requesting directories...</source>
        <translation>Demande des dossiers...</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 fichiers</translation>
    </message>
    <message>
        <source>Creating downloads...</source>
        <translation>Création des téléchargements...</translation>
    </message>
    <message>
        <source>Downloads created</source>
        <translation>Téléchargements créés</translation>
    </message>
    <message>
        <source>%1 (being downloaded already into %2)</source>
        <translation>%1 (déjà en cours de téléchargement dans %2)</translation>
    </message>
    <message>
        <source>%1 (it cannot be written there)</source>
        <translation>%1 (impossible de l&apos;écrire à cet endroit)</translation>
    </message>
    <message>
        <source>Left out of the folders: %1</source>
        <translation>Laissés hors des dossiers&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>WCreateUser</name>
    <message>
        <source>If you already have an username, please go to connection</source>
        <translation>Si vous avez déjà un nom d&apos;utilisateur, connectez-vous plutôt</translation>
    </message>
    <message>
        <source>Send me the important news of ${PRODUCTNAME}</source>
        <translation>Recevoir les nouvelles importantes de ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Consult our privacy statement</source>
        <translation>Consulter notre déclaration de confidentialité</translation>
    </message>
    <message>
        <source>Choose your username</source>
        <translation>Choisissez votre nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Choose your password</source>
        <translation>Choisissez votre mot de passe</translation>
    </message>
    <message>
        <source>Confirm your password</source>
        <translation>Confirmez votre mot de passe</translation>
    </message>
    <message>
        <source>Enter your email address</source>
        <translation>Saisissez votre adresse e-mail</translation>
    </message>
    <message>
        <source>Confirm email address</source>
        <translation>Confirmez l&apos;adresse e-mail</translation>
    </message>
    <message>
        <source>User creation</source>
        <translation>Création d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Create a new user</source>
        <translation>Créer un nouvel utilisateur</translation>
    </message>
    <message>
        <source>Invalid user</source>
        <translation>Utilisateur invalide</translation>
    </message>
    <message>
        <source>The user name must have between 6 and 16 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation>Le nom d&apos;utilisateur doit comporter entre 6 et 16 caractères. Il ne peut contenir que des lettres latines, des chiffres ou les caractères suivants&#xa0;: .-*_</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Mot de passe invalide</translation>
    </message>
    <message>
        <source>The password must have between 6 and 16 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation>Le mot de passe doit comporter entre 6 et 16 caractères. Il ne peut contenir que des lettres latines, des chiffres ou les caractères suivants&#xa0;: .-*_</translation>
    </message>
    <message>
        <source>The password and the password confirmation are different.</source>
        <translation>Le mot de passe et sa confirmation sont différents.</translation>
    </message>
    <message>
        <source>Invalid email address</source>
        <translation>Adresse e-mail invalide</translation>
    </message>
    <message>
        <source>The email address must have the following format : &apos;x@y.z&apos; and contain at most 64 characters.</source>
        <translation>L&apos;adresse e-mail doit avoir la forme suivante&#xa0;: « x@y.z » et comporter au plus 64 caractères.</translation>
    </message>
    <message>
        <source>The email and the email confirmation are different.</source>
        <translation>L&apos;adresse e-mail et sa confirmation sont différentes.</translation>
    </message>
    <message>
        <source>Creating user...</source>
        <translation>Création de l&apos;utilisateur...</translation>
    </message>
    <message>
        <source>Congratulations! Your user is now created.</source>
        <translation>Félicitations&#xa0;! Votre utilisateur a été créé.</translation>
    </message>
    <message>
        <source>You should received an email in a few minutes.</source>
        <translation>Vous devriez recevoir un e-mail d&apos;ici quelques minutes.</translation>
    </message>
</context>
<context>
    <name>WDebugDialog</name>
    <message>
        <source>If you have difficulties launching Quillmesh, you can try the following buttons.</source>
        <translation>Si vous avez des difficultés à lancer Quillmesh, vous pouvez essayer les boutons suivants.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>
Clean up the chat history (%1 ko, %2 files)

</source>
        <translation>
Nettoyer l&apos;historique des discussions (%1 Ko, %2 fichiers)

</translation>
    </message>
    <message>
        <source>
Reset shared folders (%1 ko, %2 files)
 You will have to reconfigure them later
</source>
        <translation>
Réinitialiser les dossiers partagés (%1 Ko, %2 fichiers)
 Vous devrez les configurer à nouveau
</translation>
    </message>
    <message>
        <source>
Remove downloading files (%1 files)
 All your currently transferring files will be deleted.
 You will have to restart them from the start
</source>
        <translation>
Supprimer les fichiers en cours de téléchargement (%1 fichiers)
 Tous les fichiers en cours de transfert seront supprimés.
 Vous devrez les recommencer depuis le début
</translation>
    </message>
    <message>
        <source>
Move reception folder
 Your current reception folder will be backed up
 and an empty one will be used
</source>
        <translation>
Déplacer le dossier de réception
 Votre dossier de réception actuel sera conservé comme sauvegarde
 et un dossier vide sera utilisé
</translation>
    </message>
    <message>
        <source>These folders are left alone:</source>
        <translation>Ces dossiers ne sont pas touchés&#xa0;:</translation>
    </message>
    <message>
        <source>These folders will be deleted with everything in them:</source>
        <translation>Ces dossiers seront supprimés avec tout leur contenu&#xa0;:</translation>
    </message>
    <message>
        <source>These folders will be renamed and kept as a backup:</source>
        <translation>Ces dossiers seront renommés et conservés comme sauvegarde&#xa0;:</translation>
    </message>
    <message>
        <source>These files will be deleted:</source>
        <translation>Ces fichiers seront supprimés&#xa0;:</translation>
    </message>
    <message>
        <source>These folders will be renamed and kept as a backup, and an empty folder made in their place:</source>
        <translation>Ces dossiers seront renommés et conservés comme sauvegarde, et un dossier vide sera créé à leur place&#xa0;:</translation>
    </message>
</context>
<context>
    <name>WEditNotifications</name>
    <message>
        <source>You can be notified for some events from outside of ${PRODUCTNAME}</source>
        <translation>Vous pouvez être averti de certains événements en dehors de ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>You will be notified by email</source>
        <translation>Vous serez averti par e-mail</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>Événements</translation>
    </message>
    <message>
        <source>Notification by email</source>
        <translation>Notification par e-mail</translation>
    </message>
    <message>
        <source>User invites you</source>
        <translation>Un utilisateur vous invite</translation>
    </message>
    <message>
        <source>You will be notified when a user send you an invitation on ${PRODUCTNAME}</source>
        <translation>Vous serez averti lorsqu&apos;un utilisateur vous enverra une invitation sur ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>User has accepted your invitation</source>
        <translation>Un utilisateur a accepté votre invitation</translation>
    </message>
    <message>
        <source>You will be notified when someone accepts your invitation</source>
        <translation>Vous serez averti lorsque quelqu&apos;un acceptera votre invitation</translation>
    </message>
    <message>
        <source>You have received an offline message</source>
        <translation>Vous avez reçu un message hors ligne</translation>
    </message>
    <message>
        <source>You will be notified when someone sends you an offline message</source>
        <translation>Vous serez averti lorsque quelqu&apos;un vous enverra un message hors ligne</translation>
    </message>
    <message>
        <source>Send me the important news from ${PRODUCTNAME}</source>
        <translation>Recevoir les nouvelles importantes de ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>You will be notified of maintenance, discounts and special offers, important news from ${PRODUCTNAME}...</source>
        <translation>Vous serez averti des maintenances, promotions, offres spéciales et nouvelles importantes de ${PRODUCTNAME}...</translation>
    </message>
</context>
<context>
    <name>WError</name>
    <message>
        <source>Invalid password</source>
        <translation>Mot de passe invalide</translation>
    </message>
    <message>
        <source>The password is wrong</source>
        <translation>Le mot de passe est incorrect</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Avatar is too large</source>
        <translation>L&apos;avatar est trop grand</translation>
    </message>
    <message>
        <source>Invalid user</source>
        <translation>Utilisateur invalide</translation>
    </message>
    <message>
        <source>Invalid emails</source>
        <translation>Adresses e-mail invalides</translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation>Nom invalide</translation>
    </message>
    <message>
        <source>Invalid zarve</source>
        <translation>Communauté invalide</translation>
    </message>
    <message>
        <source>No results</source>
        <translation>Aucun résultat</translation>
    </message>
    <message>
        <source>The TCP port is already used by another application</source>
        <translation>Le port TCP est déjà utilisé par une autre application</translation>
    </message>
    <message>
        <source>The servers did not respond</source>
        <translation>Les serveurs n&apos;ont pas répondu</translation>
    </message>
    <message>
        <source>You need last version</source>
        <translation>Vous avez besoin de la dernière version</translation>
    </message>
    <message>
        <source>&lt;p style=&apos;font-weight:bold&apos;&gt;The port is closed!&lt;/p&gt;&lt;p&gt;A router, or your firewall is bloking direct connections. To fix this problem, you have two solutions : &lt;/p&gt;&lt;ul&gt;&lt;li&gt;Use the automatic mode.&lt;/li&gt;&lt;li&gt;Configure your internet connection, or add a rule into your firewall.&lt;/li&gt;&lt;/ul&gt;&lt;p&gt;Use the help button for more informations.&lt;/p&gt;</source>
        <translation>&lt;p style=&apos;font-weight:bold&apos;&gt;Le port est fermé&#xa0;!&lt;/p&gt;&lt;p&gt;Un routeur ou votre pare-feu bloque les connexions directes. Pour résoudre ce problème, vous avez deux solutions&#xa0;:&lt;/p&gt;&lt;ul&gt;&lt;li&gt;Utiliser le mode automatique.&lt;/li&gt;&lt;li&gt;Configurer votre connexion Internet, ou ajouter une règle à votre pare-feu.&lt;/li&gt;&lt;/ul&gt;&lt;p&gt;Utilisez le bouton Aide pour plus d&apos;informations.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>This username doesn&apos;t exist</source>
        <translation>Ce nom d&apos;utilisateur n&apos;existe pas</translation>
    </message>
    <message>
        <source>User suspended</source>
        <translation>Utilisateur suspendu</translation>
    </message>
    <message>
        <source>The address %1 has not been validated.&lt;br&gt;&lt;br&gt;Do you want to change this email address ?</source>
        <translation>L&apos;adresse %1 n&apos;a pas été validée.&lt;br&gt;&lt;br&gt;Voulez-vous changer cette adresse e-mail&#xa0;?</translation>
    </message>
    <message>
        <source>User has not email. You must contact us for retrieving password</source>
        <translation>Cet utilisateur n&apos;a pas d&apos;adresse e-mail. Contactez-nous pour récupérer le mot de passe</translation>
    </message>
    <message>
        <source>You cannot create more zarves</source>
        <translation>Vous ne pouvez pas créer davantage de communautés</translation>
    </message>
    <message>
        <source>You cannot have more users</source>
        <translation>Vous ne pouvez pas avoir davantage d&apos;utilisateurs</translation>
    </message>
    <message>
        <source>Too much emails</source>
        <translation>Trop d&apos;adresses e-mail</translation>
    </message>
    <message>
        <source>This name is already used</source>
        <translation>Ce nom est déjà utilisé</translation>
    </message>
    <message>
        <source>This zarve doesn&apos;t exist</source>
        <translation>Cette communauté n&apos;existe pas</translation>
    </message>
    <message>
        <source>No user matches the specified request</source>
        <translation>Aucun utilisateur ne correspond à la demande</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>Cannot open</source>
        <translation>Ouverture impossible</translation>
    </message>
    <message>
        <source>No program of this desktop can open %1.</source>
        <translation>Aucun programme de ce bureau ne peut ouvrir %1.</translation>
    </message>
</context>
<context>
    <name>WFolders</name>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source>Search files</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Invalid filter</source>
        <translation>Filtre invalide</translation>
    </message>
    <message>
        <source>Filters cannot contains the following caracters: </source>
        <translation>Les filtres ne peuvent pas contenir les caractères suivants&#xa0;: </translation>
    </message>
</context>
<context>
    <name>WGeneralOptions</name>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Modify your general settings</source>
        <translation>Modifiez vos paramètres généraux</translation>
    </message>
    <message>
        <source>Launch ${PRODUCTNAME} at startup</source>
        <translation>Lancer ${PRODUCTNAME} au démarrage</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>Petite</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normale</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>Grande</translation>
    </message>
    <message>
        <source>Extra large</source>
        <translation>Très grande</translation>
    </message>
    <message>
        <source>Use the dark mode</source>
        <translation>Utiliser le mode sombre</translation>
    </message>
    <message>
        <source>For Quillmesh to take into account your new parameters, you have to quit and relaunch it</source>
        <translation>Pour que Quillmesh prenne en compte vos nouveaux paramètres, vous devez le quitter et le relancer</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Langue</translation>
    </message>
    <message>
        <source>&amp;Font size</source>
        <translation>&amp;Taille de police</translation>
    </message>
</context>
<context>
    <name>WGroupBox</name>
    <message>
        <source>Visible to: Nobody</source>
        <translation>Visible par&#xa0;: personne</translation>
    </message>
    <message>
        <source>Visible to: My users</source>
        <translation>Visible par&#xa0;: mes utilisateurs</translation>
    </message>
    <message>
        <source>Visible to: All</source>
        <translation>Visible par&#xa0;: tous</translation>
    </message>
</context>
<context>
    <name>WGroupEdit</name>
    <message>
        <source>category</source>
        <translation>catégorie</translation>
    </message>
    <message>
        <source>Category name:</source>
        <translation>Nom de la catégorie&#xa0;:</translation>
    </message>
    <message>
        <source>Invitation pass:</source>
        <translation>Mot de passe d&apos;invitation&#xa0;:</translation>
    </message>
    <message>
        <source>If you add an invitation pass, you will automatically accept invitations which include this text.&lt;br&gt;&lt;br&gt;For example: If you choose &lt;b&gt;welcome&lt;/b&gt; as the invitation pass, when you&apos;ll receive an invitation with the text &lt;b&gt;welcome&lt;/b&gt;, ${PRODUCTNAME} will automatically accept this invitation and put it in your %1.</source>
        <translation>Si vous ajoutez un mot de passe d&apos;invitation, vous accepterez automatiquement les invitations qui contiennent ce texte.&lt;br&gt;&lt;br&gt;Par exemple&#xa0;: si vous choisissez &lt;b&gt;bienvenue&lt;/b&gt; comme mot de passe d&apos;invitation, lorsque vous recevrez une invitation contenant le texte &lt;b&gt;bienvenue&lt;/b&gt;, ${PRODUCTNAME} acceptera automatiquement cette invitation et placera l&apos;utilisateur dans votre %1.</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Invitations</source>
        <translation>Invitations</translation>
    </message>
    <message>
        <source>Category: %1</source>
        <translation>Catégorie&#xa0;: %1</translation>
    </message>
    <message>
        <source>New %1</source>
        <translation>Nouvelle %1</translation>
    </message>
    <message>
        <source>Describe your %1</source>
        <translation>Décrivez votre %1</translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation>Nom invalide</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Mot de passe invalide</translation>
    </message>
    <message>
        <source>Creating category...</source>
        <translation>Création de la catégorie...</translation>
    </message>
    <message>
        <source>Updating category...</source>
        <translation>Mise à jour de la catégorie...</translation>
    </message>
</context>
<context>
    <name>WGroupList</name>
    <message>
        <source>All groups</source>
        <translation>Tous les groupes</translation>
    </message>
    <message>
        <source>(My devices)</source>
        <translation>(Mes appareils)</translation>
    </message>
</context>
<context>
    <name>WGroupProfile</name>
    <message>
        <source>Private information</source>
        <translation>Informations privées</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom&#xa0;:</translation>
    </message>
    <message>
        <source>Creation date:</source>
        <translation>Date de création&#xa0;:</translation>
    </message>
    <message>
        <source>User number:</source>
        <translation>Nombre d&apos;utilisateurs&#xa0;:</translation>
    </message>
    <message>
        <source>Has password:</source>
        <translation>Protégé par mot de passe&#xa0;:</translation>
    </message>
    <message>
        <source>Shared folders</source>
        <translation>Dossiers partagés</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
</context>
<context>
    <name>WInviteUser</name>
    <message>
        <source>User invitation</source>
        <translation>Invitation d&apos;utilisateurs</translation>
    </message>
    <message>
        <source>Invite</source>
        <translation>Inviter</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>WInviteUserEmail</name>
    <message>
        <source>Enter your friends&apos; email addresses (20 adresses maximum, separate each one with a comma), and an optional message.</source>
        <translation>Saisissez les adresses e-mail de vos amis (20 adresses au maximum, séparées par des virgules), et un message facultatif.</translation>
    </message>
    <message>
        <source>Your friends&apos; email addresses:</source>
        <translation>Adresses e-mail de vos amis&#xa0;:</translation>
    </message>
    <message>
        <source>Message (Optionnal):</source>
        <translation>Message (facultatif)&#xa0;:</translation>
    </message>
    <message>
        <source>Localized email text</source>
        <translation>Bonjour ${EMAIL},&lt;br&gt;&lt;br&gt;${FROM} vous invite à ${HIM} rejoindre sur ${PRODUCTNAME}, un réseau privé où des amis partagent leurs dossiers et discutent directement d&apos;ordinateur à ordinateur.&lt;br&gt;&lt;br&gt;Installez ${PRODUCTNAME} et créez votre compte avec cette adresse e-mail&#xa0;: l&apos;invitation de ${FROM} vous y attendra, et une fois acceptée vous pourrez parcourir les dossiers que ${FROM} partage avec vous.&lt;br&gt;&lt;br&gt;À bientôt sur ${PRODUCTNAME}&#xa0;!</translation>
    </message>
    <message>
        <source>her</source>
        <translation>la</translation>
    </message>
    <message>
        <source>him</source>
        <translation>le</translation>
    </message>
    <message>
        <source>Message from ${FROM}: ${MESSAGE}&lt;br&gt;&lt;br&gt;</source>
        <translation>Message de ${FROM}&#xa0;: ${MESSAGE}&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Subject: </source>
        <translation>Objet&#xa0;: </translation>
    </message>
    <message>
        <source>${FROM} invites you to check out ${PRODUCTNAME}</source>
        <translation>${FROM} vous invite à découvrir ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>email</source>
        <translation>adresse e-mail</translation>
    </message>
    <message>
        <source>Sending invitation...</source>
        <translation>Envoi de l&apos;invitation...</translation>
    </message>
    <message>
        <source>Sending invitations...</source>
        <translation>Envoi des invitations...</translation>
    </message>
    <message>
        <source>Invitation sent.</source>
        <translation>Invitation envoyée.</translation>
    </message>
</context>
<context>
    <name>WInviteUserName</name>
    <message>
        <source>Enter the name of your friend</source>
        <translation>Saisissez le nom de votre ami</translation>
    </message>
    <message>
        <source>Only search users connected during the last 7 days</source>
        <translation>Ne chercher que les utilisateurs connectés ces 7 derniers jours</translation>
    </message>
    <message>
        <source>Only search users using your theme: %1</source>
        <translation>Ne chercher que les utilisateurs de votre communauté&#xa0;: %1</translation>
    </message>
    <message>
        <source>Only search users with the same software language: %1</source>
        <translation>Ne chercher que les utilisateurs dont le logiciel est dans la même langue&#xa0;: %1</translation>
    </message>
    <message>
        <source>A user name or a #hashtag:</source>
        <translation>Un nom d&apos;utilisateur ou un #hashtag&#xa0;:</translation>
    </message>
    <message>
        <source>Searching %1...</source>
        <translation>Recherche de %1...</translation>
    </message>
    <message>
        <source>Searching users...</source>
        <translation>Recherche d&apos;utilisateurs...</translation>
    </message>
</context>
<context>
    <name>WInviteUserUsers</name>
    <message>
        <source>Select users you want to invite</source>
        <translation>Sélectionnez les utilisateurs que vous souhaitez inviter</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Search more users</source>
        <translation>Chercher d&apos;autres utilisateurs</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>Nom complet</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>Pays</translation>
    </message>
    <message>
        <source>Hashtags</source>
        <translation>Hashtags</translation>
    </message>
    <message>
        <source>Category:</source>
        <translation>Catégorie&#xa0;:</translation>
    </message>
    <message>
        <source>Message (Optionnal):</source>
        <translation>Message (facultatif)&#xa0;:</translation>
    </message>
    <message>
        <source>%1 users found</source>
        <translation>%1 utilisateurs trouvés</translation>
    </message>
    <message>
        <source>Result restricted to the first %1th users found.</source>
        <translation>Résultats limités aux %1 premiers utilisateurs trouvés.</translation>
    </message>
    <message>
        <source>This user is already in your contacts</source>
        <translation>Cet utilisateur fait déjà partie de vos contacts</translation>
    </message>
    <message>
        <source>You have already invited this user</source>
        <translation>Vous avez déjà invité cet utilisateur</translation>
    </message>
    <message>
        <source>This user has already invited you</source>
        <translation>Cet utilisateur vous a déjà invité</translation>
    </message>
    <message>
        <source>Searching more users...</source>
        <translation>Recherche d&apos;autres utilisateurs...</translation>
    </message>
    <message>
        <source>Sending invitations...</source>
        <translation>Envoi des invitations...</translation>
    </message>
    <message>
        <source>Sending invitation...</source>
        <translation>Envoi de l&apos;invitation...</translation>
    </message>
    <message>
        <source>Invitations sent. Answers will generate notifications.</source>
        <translation>Invitations envoyées. Vous serez averti des réponses.</translation>
    </message>
    <message>
        <source>Invitation have not been sent. Maybe because user has already invited you.</source>
        <translation>L&apos;invitation n&apos;a pas été envoyée. L&apos;utilisateur vous a peut-être déjà invité.</translation>
    </message>
    <message>
        <source>%1 has accepted your invitation.</source>
        <translation>%1 a accepté votre invitation.</translation>
    </message>
    <message>
        <source>Invitation sent. Answer will generate notification.</source>
        <translation>Invitation envoyée. Vous serez averti de la réponse.</translation>
    </message>
</context>
<context>
    <name>WInviteUserWelcome</name>
    <message>
        <source>Invitation type</source>
        <translation>Type d&apos;invitation</translation>
    </message>
    <message>
        <source>Send an invitation to a friend who already uses ${PRODUCTNAME}</source>
        <translation>Envoyer une invitation à un ami qui utilise déjà ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Find a person by it&apos;s ${PRODUCTNAME} username</source>
        <translation>Trouver une personne par son nom d&apos;utilisateur ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Search ${PRODUCTNAME} users by hashtag</source>
        <translation>Chercher des utilisateurs de ${PRODUCTNAME} par hashtag</translation>
    </message>
    <message>
        <source>Find people that share your interests</source>
        <translation>Trouver des personnes qui partagent vos centres d&apos;intérêt</translation>
    </message>
    <message>
        <source>Send an invitation by email</source>
        <translation>Envoyer une invitation par e-mail</translation>
    </message>
    <message>
        <source>(He/she will receive an email with instructions on how to download ${PRODUCTNAME})</source>
        <translation>(Votre ami recevra un e-mail expliquant comment télécharger ${PRODUCTNAME})</translation>
    </message>
</context>
<context>
    <name>WItemDetails</name>
    <message>
        <source>Details</source>
        <translation>Détails</translation>
    </message>
    <message>
        <source>Total size:</source>
        <translation>Taille totale&#xa0;:</translation>
    </message>
    <message>
        <source>Shutdown computer when completed</source>
        <translation>Éteindre l&apos;ordinateur à la fin</translation>
    </message>
    <message>
        <source>State:</source>
        <translation>État&#xa0;:</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Utilisateur&#xa0;:</translation>
    </message>
    <message>
        <source>Speed:</source>
        <translation>Vitesse&#xa0;:</translation>
    </message>
    <message>
        <source>Remaining time:</source>
        <translation>Temps restant&#xa0;:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Description&#xa0;:</translation>
    </message>
    <message>
        <source>Hashtags:</source>
        <translation>Hashtags&#xa0;:</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Statut&#xa0;:</translation>
    </message>
    <message>
        <source>Message:</source>
        <translation>Message&#xa0;:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Taille&#xa0;:</translation>
    </message>
    <message>
        <source>Dimensions:</source>
        <translation>Dimensions&#xa0;:</translation>
    </message>
    <message>
        <source>Last modified:</source>
        <translation>Dernière modification&#xa0;:</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Emplacement&#xa0;:</translation>
    </message>
    <message>
        <source>Access:</source>
        <translation>Accès&#xa0;:</translation>
    </message>
    <message>
        <source>Quota:</source>
        <translation>Quota&#xa0;:</translation>
    </message>
    <message>
        <source>Groups:</source>
        <translation>Groupes&#xa0;:</translation>
    </message>
    <message>
        <source>%1 users selected</source>
        <translation>%1 utilisateurs sélectionnés</translation>
    </message>
    <message>
        <source>%1 elements selected</source>
        <translation>%1 éléments sélectionnés</translation>
    </message>
    <message>
        <source>%1 users</source>
        <translation>%1 utilisateurs</translation>
    </message>
    <message>
        <source>%1 elements</source>
        <translation>%1 éléments</translation>
    </message>
    <message>
        <source>1 user</source>
        <translation>1 utilisateur</translation>
    </message>
    <message>
        <source>1 element</source>
        <translation>1 élément</translation>
    </message>
    <message>
        <source>No users</source>
        <translation>Aucun utilisateur</translation>
    </message>
    <message>
        <source>0 elements</source>
        <translation>Aucun élément</translation>
    </message>
</context>
<context>
    <name>WLabelMovie</name>
    <message>
        <source>Reset thumbnail to default</source>
        <translation>Rétablir la miniature par défaut</translation>
    </message>
    <message>
        <source>Paste image</source>
        <translation>Coller l&apos;image</translation>
    </message>
    <message>
        <source>Choose image</source>
        <translation>Choisir une image</translation>
    </message>
    <message>
        <source>Images (%1)</source>
        <translation>Images (%1)</translation>
    </message>
</context>
<context>
    <name>WLineEdit</name>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
</context>
<context>
    <name>WLinkEdit</name>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Add link</source>
        <translation>Ajouter un lien</translation>
    </message>
    <message>
        <source>Enter link address and text to display</source>
        <translation>Saisissez l&apos;adresse du lien et le texte à afficher</translation>
    </message>
</context>
<context>
    <name>WNav</name>
    <message>
        <source>Back</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Suivant</translation>
    </message>
</context>
<context>
    <name>WNetworkOptions</name>
    <message>
        <source>Network</source>
        <translation>Réseau</translation>
    </message>
    <message>
        <source>Modify your network configuration</source>
        <translation>Modifiez votre configuration réseau</translation>
    </message>
    <message>
        <source>You are actually connected on the VPN server #%1.</source>
        <translation>Vous êtes actuellement connecté au serveur VPN n° %1.</translation>
    </message>
    <message>
        <source>The port %1 is closed.</source>
        <translation>Le port %1 est fermé.</translation>
    </message>
    <message>
        <source>Most of the connections will have to be relayed through the VPN.</source>
        <translation>La plupart des connexions devront passer par le VPN.</translation>
    </message>
    <message>
        <source>The port %1 is opened.</source>
        <translation>Le port %1 est ouvert.</translation>
    </message>
    <message>
        <source>Most of the connections will be in direct.</source>
        <translation>La plupart des connexions seront directes.</translation>
    </message>
    <message>
        <source>Configure the way you want Quillmesh to connect</source>
        <translation>Configurez la façon dont Quillmesh se connecte</translation>
    </message>
    <message>
        <source>Always check that the port is opened</source>
        <translation>Toujours vérifier que le port est ouvert</translation>
    </message>
    <message>
        <source>Direct connection is available through open port</source>
        <translation>La connexion directe est possible grâce au port ouvert</translation>
    </message>
    <message>
        <source>Default port: </source>
        <translation>Port par défaut&#xa0;: </translation>
    </message>
    <message>
        <source>Manual port: </source>
        <translation>Port manuel&#xa0;: </translation>
    </message>
    <message>
        <source>Manual port</source>
        <translation>Port manuel</translation>
    </message>
    <message>
        <source>Invalid port number</source>
        <translation>Numéro de port invalide</translation>
    </message>
    <message>
        <source>The port number must be between %1 and %2</source>
        <translation>Le numéro de port doit être compris entre %1 et %2</translation>
    </message>
</context>
<context>
    <name>WNetworkUsers</name>
    <message>
        <source>My Network</source>
        <translation>Mon réseau</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Create group</source>
        <translation>Créer un groupe</translation>
    </message>
    <message>
        <source>Add user</source>
        <translation>Ajouter un utilisateur</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Search user</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Display unconnected users</source>
        <translation>Afficher les utilisateurs hors ligne</translation>
    </message>
    <message>
        <source>Display invited users</source>
        <translation>Afficher les utilisateurs invités</translation>
    </message>
    <message>
        <source>Display banned users</source>
        <translation>Afficher les utilisateurs bloqués</translation>
    </message>
    <message>
        <source>Group unconnected users</source>
        <translation>Regrouper les utilisateurs hors ligne</translation>
    </message>
    <message>
        <source>Sort by name</source>
        <translation>Trier par nom</translation>
    </message>
    <message>
        <source>Sort by last connexion date</source>
        <translation>Trier par date de dernière connexion</translation>
    </message>
    <message>
        <source>Sort by invitation date</source>
        <translation>Trier par date d&apos;invitation</translation>
    </message>
    <message>
        <source>Sort by status</source>
        <translation>Trier par statut</translation>
    </message>
    <message>
        <source>User name format</source>
        <translation>Format du nom d&apos;utilisateur</translation>
    </message>
    <message>
        <source>Surname</source>
        <translation>Surnom</translation>
    </message>
    <message>
        <source>Surname (user name)</source>
        <translation>Surnom (nom d&apos;utilisateur)</translation>
    </message>
</context>
<context>
    <name>WNetworkView</name>
    <message>
        <source>Move user into group</source>
        <translation>Déplacer l&apos;utilisateur dans le groupe</translation>
    </message>
    <message>
        <source>Copy user into group</source>
        <translation>Copier l&apos;utilisateur dans le groupe</translation>
    </message>
</context>
<context>
    <name>WNetworkWindow</name>
    <message>
        <source>My Network</source>
        <translation>Mon réseau</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>Shares</source>
        <translation>Partages</translation>
    </message>
    <message>
        <source>Select a new folder to share</source>
        <translation>Choisissez un nouveau dossier à partager</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Transferts</translation>
    </message>
    <message>
        <source>View and manage your current transferts</source>
        <translation>Consultez et gérez vos transferts en cours</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Customize your own profile</source>
        <translation>Personnalisez votre profil</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Search files into all your contacts</source>
        <translation>Rechercher des fichiers chez tous vos contacts</translation>
    </message>
    <message>
        <source>Invite</source>
        <translation>Inviter</translation>
    </message>
    <message>
        <source>Invite new user to join you</source>
        <translation>Invitez un nouvel utilisateur à vous rejoindre</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Contact us</source>
        <translation>Nous contacter</translation>
    </message>
    <message>
        <source>Ask for support from ${PRODUCTNAME}</source>
        <translation>Demander de l&apos;aide à ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>About ${PRODUCTNAME}</source>
        <translation>À propos de ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
</context>
<context>
    <name>WNews</name>
    <message>
        <source>News</source>
        <translation>Actualités</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Non disponible</translation>
    </message>
</context>
<context>
    <name>WObjectPage</name>
    <message>
        <source>Home</source>
        <translation>Accueil</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Utilisateurs</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source>Transfers</source>
        <translation>Transferts</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Discussion</translation>
    </message>
</context>
<context>
    <name>WObjectProfile</name>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
</context>
<context>
    <name>WOpenNetwork</name>
    <message>
        <source>Connection</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Enter your username and password</source>
        <translation>Saisissez votre nom d&apos;utilisateur et votre mot de passe</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Username&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight:bold&apos;&gt;Nom d&apos;utilisateur&lt;/span&gt;</translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Password&lt;/span&gt;</source>
        <translation>&lt;span style=&apos;font-weight:bold&apos;&gt;Mot de passe&lt;/span&gt;</translation>
    </message>
    <message>
        <source>Create new user...</source>
        <translation>Créer un nouvel utilisateur...</translation>
    </message>
    <message>
        <source>Retrieve password...</source>
        <translation>Récupérer le mot de passe...</translation>
    </message>
    <message>
        <source>Save password</source>
        <translation>Enregistrer le mot de passe</translation>
    </message>
    <message>
        <source>If you use ${PRODUCTNAME} for the first time, you have to create a user.&lt;br&gt;&lt;br&gt;Do you want to create a user ?</source>
        <translation>Si vous utilisez ${PRODUCTNAME} pour la première fois, vous devez créer un utilisateur.&lt;br&gt;&lt;br&gt;Voulez-vous créer un utilisateur&#xa0;?</translation>
    </message>
    <message>
        <source>First run</source>
        <translation>Premier lancement</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Annulation...</translation>
    </message>
    <message>
        <source>Reading shared folders...</source>
        <translation>Lecture des dossiers partagés...</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connexion...</translation>
    </message>
    <message>
        <source>Disconnecting...</source>
        <translation>Déconnexion...</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>https://%1/fr/recuperation-identifiant?nopw</source>
        <translation>https://%1/fr/recuperation-identifiant?nopw</translation>
    </message>
    <message>
        <source>Version %1.%2%3</source>
        <translation>Version %1.%2%3</translation>
    </message>
    <message>
        <source>%1 edition</source>
        <translation>Édition %1</translation>
    </message>
    <message>
        <source>The desktop&apos;s credential store refused it.</source>
        <translation>Le trousseau du bureau l&apos;a refusé.</translation>
    </message>
    <message>
        <source>Password not saved</source>
        <translation>Mot de passe non enregistré</translation>
    </message>
    <message>
        <source>Your password could not be remembered. %1&lt;br&gt;&lt;br&gt;You will have to type it again at your next sign-in.</source>
        <translation>Votre mot de passe n&apos;a pas pu être retenu. %1&lt;br&gt;&lt;br&gt;Vous devrez le saisir de nouveau à votre prochaine connexion.</translation>
    </message>
</context>
<context>
    <name>WOptionContainer</name>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
</context>
<context>
    <name>WOverwrite</name>
    <message>
        <source>Apply this choice for the next conflicts</source>
        <translation>Appliquer ce choix aux conflits suivants</translation>
    </message>
    <message>
        <source>Do you want to overwrite this element</source>
        <translation>Voulez-vous remplacer cet élément</translation>
    </message>
    <message>
        <source>by this one ?</source>
        <translation>par celui-ci&#xa0;?</translation>
    </message>
    <message>
        <source>Cancel all</source>
        <translation>Tout annuler</translation>
    </message>
    <message>
        <source>Overwrite confirmation</source>
        <translation>Confirmation du remplacement</translation>
    </message>
    <message>
        <source>The download folder already contains this element</source>
        <translation>Le dossier de téléchargement contient déjà cet élément</translation>
    </message>
</context>
<context>
    <name>WPageTitle</name>
    <message>
        <source> (Deleted)</source>
        <translation> (Supprimé)</translation>
    </message>
</context>
<context>
    <name>WProfile</name>
    <message>
        <source>Please select a user</source>
        <translation>Veuillez sélectionner un utilisateur</translation>
    </message>
</context>
<context>
    <name>WProgressTraffics</name>
    <message>
        <source>Pause</source>
        <translation>Suspendre</translation>
    </message>
    <message>
        <source>Pausing transfers...</source>
        <translation>Suspension des transferts...</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reprendre</translation>
    </message>
    <message>
        <source>Resuming transfers...</source>
        <translation>Reprise des transferts...</translation>
    </message>
    <message>
        <source>Deletion</source>
        <translation>Suppression</translation>
    </message>
    <message>
        <source>Deleting transfers...</source>
        <translation>Suppression des transferts...</translation>
    </message>
</context>
<context>
    <name>WQuestion</name>
    <message>
        <source>Are you sure ?</source>
        <translation>Êtes-vous sûr&#xa0;?</translation>
    </message>
    <message>
        <source>Please confirm</source>
        <translation>Veuillez confirmer</translation>
    </message>
</context>
<context>
    <name>WRating</name>
    <message>
        <source>Rating</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>%1 of %2 stars</source>
        <translation>%1 sur %2 étoiles</translation>
    </message>
</context>
<context>
    <name>WRenameDevice</name>
    <message>
        <source>Public name for your device</source>
        <translation>Nom public de votre appareil</translation>
    </message>
    <message>
        <source>This name will be visible by all your contacts</source>
        <translation>Ce nom sera visible par tous vos contacts</translation>
    </message>
    <message>
        <source>Rename your device</source>
        <translation>Renommez votre appareil</translation>
    </message>
    <message>
        <source>Invalid device name</source>
        <translation>Nom d&apos;appareil invalide</translation>
    </message>
    <message>
        <source>The device name must have between 4 and 25 characters. It can only has latin characters, figures or the following characters: .-*_</source>
        <translation>Le nom de l&apos;appareil doit comporter entre 4 et 25 caractères. Il ne peut contenir que des lettres latines, des chiffres ou les caractères suivants&#xa0;: .-*_</translation>
    </message>
</context>
<context>
    <name>WRequestPassword</name>
    <message>
        <source>Authentification</source>
        <translation>Authentification</translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation>Saisissez le mot de passe</translation>
    </message>
    <message>
        <source>%1 is protected by password. You must know it.</source>
        <translation>%1 est protégé par un mot de passe. Vous devez le connaître.</translation>
    </message>
    <message>
        <source>The password you have entered for %1 is wrong. Please fix it.</source>
        <translation>Le mot de passe saisi pour %1 est incorrect. Veuillez le corriger.</translation>
    </message>
    <message>
        <source>Save password</source>
        <translation>Enregistrer le mot de passe</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe&#xa0;:</translation>
    </message>
</context>
<context>
    <name>WSearch</name>
    <message>
        <source>Tous</source>
        <translation>Tous</translation>
    </message>
    <message>
        <source>Films</source>
        <translation>Films</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>Musique</source>
        <translation>Musique</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Catégorie</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nom&#xa0;:</translation>
    </message>
    <message>
        <source>Include only new elements</source>
        <translation>Uniquement les nouveaux éléments</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
</context>
<context>
    <name>WSharedCustomize</name>
    <message>
        <source>You can customize appearance of these elements:</source>
        <translation>Vous pouvez personnaliser l&apos;apparence de ces éléments&#xa0;:</translation>
    </message>
    <message>
        <source>You can customize appearance of this element:</source>
        <translation>Vous pouvez personnaliser l&apos;apparence de cet élément&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Rating:</source>
        <translation>&amp;Note&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Hashtags:</source>
        <translation>&amp;Hashtags&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Comments:</source>
        <translation>&amp;Commentaires&#xa0;:</translation>
    </message>
    <message>
        <source>Thumbnail edition is only possible for one element</source>
        <translation>Un seul élément à la fois</translation>
    </message>
    <message>
        <source>Drop thumbnail or click here</source>
        <translation>Déposez une miniature ou cliquez</translation>
    </message>
    <message>
        <source>Picture not stored</source>
        <translation>Image non enregistrée</translation>
    </message>
    <message>
        <source>Hashtags can hold at most %L1 characters.</source>
        <translation>Les hashtags peuvent contenir au plus %L1 caractères.</translation>
    </message>
    <message>
        <source>Comments can hold at most %L1 characters, their formatting included.</source>
        <translation>Les commentaires peuvent contenir au plus %L1 caractères, mise en forme comprise.</translation>
    </message>
    <message>
        <source>Text too long</source>
        <translation>Texte trop long</translation>
    </message>
</context>
<context>
    <name>WSharedFolderEdit</name>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Personnaliser</translation>
    </message>
    <message>
        <source>Access</source>
        <translation>Accès</translation>
    </message>
    <message>
        <source>By default, all groups can access your shared folder.&lt;br&gt;You can specify wich group have access:</source>
        <translation>Par défaut, tous les groupes peuvent accéder à votre dossier partagé.&lt;br&gt;Vous pouvez choisir les groupes qui y ont accès&#xa0;:</translation>
    </message>
    <message>
        <source>Groups that can access the folder</source>
        <translation>Groupes ayant accès au dossier</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Groupes</translation>
    </message>
    <message>
        <source>Edit preferences about this shared folder</source>
        <translation>Modifiez les paramètres de ce dossier partagé</translation>
    </message>
    <message>
        <source>Choose a &amp;name for this shared folder:</source>
        <translation>Choisissez un &amp;nom pour ce dossier partagé&#xa0;:</translation>
    </message>
    <message>
        <source>Warning about the risks of inadvertent sharing of personnal or sensitive data</source>
        <translation>Avertissement sur les risques de partager par erreur des données personnelles ou sensibles</translation>
    </message>
    <message>
        <source>Choose subfolders:</source>
        <translation>Choisissez les sous-dossiers&#xa0;:</translation>
    </message>
    <message>
        <source>Enable recursive sharing</source>
        <translation>Partager aussi les sous-dossiers</translation>
    </message>
    <message>
        <source>You can exclude some subfolders if you want:</source>
        <translation>Vous pouvez exclure certains sous-dossiers si vous le souhaitez&#xa0;:</translation>
    </message>
    <message>
        <source>Subfolders</source>
        <translation>Sous-dossiers</translation>
    </message>
    <message>
        <source>Choose what users can do into this shared folder:</source>
        <translation>Choisissez ce que les utilisateurs peuvent faire dans ce dossier partagé&#xa0;:</translation>
    </message>
    <message>
        <source>Contents only visible</source>
        <translation>Contenu visible uniquement</translation>
    </message>
    <message>
        <source>Users can download files</source>
        <translation>Les utilisateurs peuvent télécharger des fichiers</translation>
    </message>
    <message>
        <source>Users can download and upload files</source>
        <translation>Les utilisateurs peuvent télécharger et envoyer des fichiers</translation>
    </message>
    <message>
        <source>Users have full control</source>
        <translation>Les utilisateurs ont un contrôle total</translation>
    </message>
    <message>
        <source>Warning about the potential for harm, as a user&apos;s files could be altered to contain malicious code</source>
        <translation>Avertissement sur le danger potentiel&#xa0;: les fichiers d&apos;un utilisateur pourraient être modifiés pour contenir du code malveillant</translation>
    </message>
    <message>
        <source>If users can write into this shared folder, you can limit size</source>
        <translation>Si les utilisateurs peuvent écrire dans ce dossier partagé, vous pouvez limiter la taille</translation>
    </message>
    <message>
        <source>Limit write size:</source>
        <translation>Limiter la taille d&apos;écriture&#xa0;:</translation>
    </message>
    <message>
        <source>Write size limit</source>
        <translation>Limite de taille d&apos;écriture</translation>
    </message>
    <message>
        <source>You can protect this shared folder with a password</source>
        <translation>Vous pouvez protéger ce dossier partagé par un mot de passe</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Mot de passe&#xa0;:</translation>
    </message>
    <message>
        <source>Choose path for the new shared folder</source>
        <translation>Choisissez l&apos;emplacement du nouveau dossier partagé</translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation>${FULLPRODUCTNAME}</translation>
    </message>
    <message>
        <source>Drives are not allowed as shared folder</source>
        <translation>Les lecteurs ne peuvent pas être des dossiers partagés</translation>
    </message>
    <message>
        <source>This system folder is not allowed as shared folder</source>
        <translation>Ce dossier système ne peut pas être un dossier partagé</translation>
    </message>
    <message>
        <source>This folder is often used to store personnal or sensible data.&lt;br&gt;Are you sure you want to share it ?</source>
        <translation>Ce dossier sert souvent à stocker des données personnelles ou sensibles.&lt;br&gt;Êtes-vous sûr de vouloir le partager&#xa0;?</translation>
    </message>
    <message>
        <source>My shared folder</source>
        <translation>Mon dossier partagé</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>Source&#xa0;:</translation>
    </message>
    <message>
        <source>Shared folder:%1</source>
        <translation>Dossier partagé&#xa0;: %1</translation>
    </message>
    <message>
        <source>The source path does not exist. Users will not see this folder.</source>
        <translation>Le chemin source n&apos;existe pas. Les utilisateurs ne verront pas ce dossier.</translation>
    </message>
    <message>
        <source>Calculating...</source>
        <translation>Calcul en cours...</translation>
    </message>
    <message>
        <source>Total size:</source>
        <translation>Taille totale&#xa0;:</translation>
    </message>
    <message>
        <source>%1 files for %2.</source>
        <translation>%1 fichiers pour %2.</translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation>Nom invalide</translation>
    </message>
    <message>
        <source>The name cannot contain these characters: /\:*?&quot;&lt;&gt;|</source>
        <translation>Le nom ne peut pas contenir ces caractères&#xa0;: /\:*?&quot;&lt;&gt;|</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>Mot de passe invalide</translation>
    </message>
    <message>
        <source>The password of this shared folder could not be read. Type it again, or a new one.</source>
        <translation>Le mot de passe de ce dossier partagé n&apos;a pas pu être lu. Saisissez-le de nouveau, ou choisissez-en un nouveau.</translation>
    </message>
    <message>
        <source>Reading shared folder...</source>
        <translation>Lecture du dossier partagé...</translation>
    </message>
    <message>
        <source>Shared folder read</source>
        <translation>Dossier partagé lu</translation>
    </message>
    <message>
        <source> GB</source>
        <translation> Go</translation>
    </message>
</context>
<context>
    <name>WSharedItemEdit</name>
    <message>
        <source>Customization</source>
        <translation>Personnalisation</translation>
    </message>
    <message>
        <source>Customize appearance of this element</source>
        <translation>Personnalisez l&apos;apparence de cet élément</translation>
    </message>
    <message>
        <source>Customize appearance of these elements</source>
        <translation>Personnalisez l&apos;apparence de ces éléments</translation>
    </message>
</context>
<context>
    <name>WSmileyButton</name>
    <message>
        <source>Emotes</source>
        <translation>Émoticônes</translation>
    </message>
</context>
<context>
    <name>WSmileyMenu</name>
    <message>
        <source>Modify shortcuts...</source>
        <translation>Modifier les raccourcis...</translation>
    </message>
</context>
<context>
    <name>WStatusBar</name>
    <message>
        <source>Presence</source>
        <translation>Présence</translation>
    </message>
    <message>
        <source>No user connected</source>
        <translation>Aucun utilisateur connecté</translation>
    </message>
    <message>
        <source>1 connected user</source>
        <translation>1 utilisateur connecté</translation>
    </message>
    <message>
        <source>%1 connected users</source>
        <translation>%1 utilisateurs connectés</translation>
    </message>
    <message>
        <source>Connection retry scheduled</source>
        <translation>Nouvelle tentative de connexion programmée</translation>
    </message>
    <message>
        <source>Connecting ...</source>
        <translation>Connexion...</translation>
    </message>
    <message>
        <source>Unread message(s)</source>
        <translation>Messages non lus</translation>
    </message>
</context>
<context>
    <name>WTextInput</name>
    <message>
        <source>Add link</source>
        <translation>Ajouter un lien</translation>
    </message>
    <message>
        <source>Add link (%1)</source>
        <translation>Ajouter un lien (%1)</translation>
    </message>
    <message>
        <source>Bold (%1)</source>
        <translation>Gras (%1)</translation>
    </message>
    <message>
        <source>Italic (%1)</source>
        <translation>Italique (%1)</translation>
    </message>
    <message>
        <source>Underline (%1)</source>
        <translation>Souligné (%1)</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
</context>
<context>
    <name>WTrafficOptions</name>
    <message>
        <source>Uploads</source>
        <translation>Envois</translation>
    </message>
    <message>
        <source>Total maximum: </source>
        <translation>Maximum au total&#xa0;: </translation>
    </message>
    <message>
        <source>Maximum per user: </source>
        <translation>Maximum par utilisateur&#xa0;: </translation>
    </message>
    <message>
        <source>Limit upload speed: </source>
        <translation>Limiter la vitesse d&apos;envoi&#xa0;: </translation>
    </message>
    <message>
        <source>Upload speed limit</source>
        <translation>Limite de vitesse d&apos;envoi</translation>
    </message>
    <message>
        <source>KB/s</source>
        <translation>Ko/s</translation>
    </message>
    <message>
        <source>Do not limit while I&apos;m idle</source>
        <translation>Ne pas limiter quand je suis inactif</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Téléchargements</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>Download Folder: </source>
        <translation>Dossier de téléchargement&#xa0;: </translation>
    </message>
    <message>
        <source>Choose the download folder</source>
        <translation>Choisir le dossier de téléchargement</translation>
    </message>
    <message>
        <source>Pre-allocate all files</source>
        <translation>Préallouer tous les fichiers</translation>
    </message>
    <message>
        <source>Sound alert when every download ends</source>
        <translation>Jouer un son à la fin de chaque téléchargement</translation>
    </message>
    <message>
        <source>Traffic</source>
        <translation>Transferts</translation>
    </message>
    <message>
        <source>Modify your traffic settings</source>
        <translation>Modifiez vos paramètres de transfert</translation>
    </message>
    <message>
        <source>Choose a directory where files are downloaded</source>
        <translation>Choisissez le dossier où les fichiers sont téléchargés</translation>
    </message>
</context>
<context>
    <name>WTraffics</name>
    <message>
        <source>Display all transfers</source>
        <translation>Afficher tous les transferts</translation>
    </message>
    <message>
        <source>Display only in progress or completed transfers</source>
        <translation>N&apos;afficher que les transferts en cours ou terminés</translation>
    </message>
    <message>
        <source>Display only in progress, queued or completed transfers</source>
        <translation>N&apos;afficher que les transferts en cours, en attente ou terminés</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Delete completed transfers</source>
        <translation>Supprimer les transferts terminés</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Trier par</translation>
    </message>
    <message>
        <source>Ascending order</source>
        <translation>Ordre croissant</translation>
    </message>
    <message>
        <source>Descending order</source>
        <translation>Ordre décroissant</translation>
    </message>
</context>
<context>
    <name>WUserDetails</name>
    <message>
        <source>Private</source>
        <translation>Privé</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Public</source>
        <translation>Public</translation>
    </message>
    <message>
        <source>Hashtags</source>
        <translation>Hashtags</translation>
    </message>
    <message>
        <source>My profile</source>
        <translation>Mon profil</translation>
    </message>
    <message>
        <source>Modify your information</source>
        <translation>Modifiez vos informations</translation>
    </message>
    <message>
        <source>Loading profile...</source>
        <translation>Chargement du profil...</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>E-mail&#xa0;:</translation>
    </message>
    <message>
        <source>No directory listing</source>
        <translation>Ne pas figurer dans l&apos;annuaire</translation>
    </message>
    <message>
        <source>You cannot be invited unless another user specifically know your username.</source>
        <translation>Vous ne pourrez être invité que par un utilisateur qui connaît précisément votre nom d&apos;utilisateur.</translation>
    </message>
    <message>
        <source>Change password...</source>
        <translation>Changer le mot de passe...</translation>
    </message>
    <message>
        <source>Select a picture...</source>
        <translation>Choisir une image...</translation>
    </message>
    <message>
        <source>Avatar:</source>
        <translation>Avatar&#xa0;:</translation>
    </message>
    <message>
        <source>Full name:</source>
        <translation>Nom complet&#xa0;:</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Country:</source>
        <translation>Pays&#xa0;:</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Homme</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Femme</translation>
    </message>
    <message>
        <source>Gender:</source>
        <translation>Sexe&#xa0;:</translation>
    </message>
    <message>
        <source>MM/dd/yyyy</source>
        <translation>dd/MM/yyyy</translation>
    </message>
    <message>
        <source>Birthday:</source>
        <translation>Date de naissance&#xa0;:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Description&#xa0;:</translation>
    </message>
    <message>
        <source>Updating profile...</source>
        <translation>Mise à jour du profil...</translation>
    </message>
</context>
<context>
    <name>WUserProfile</name>
    <message>
        <source>Surname:</source>
        <translation>Surnom&#xa0;:</translation>
    </message>
    <message>
        <source>Notes:</source>
        <translation>Notes&#xa0;:</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Statut&#xa0;:</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>E-mail&#xa0;:</translation>
    </message>
    <message>
        <source>Waiting for validation:</source>
        <translation>En attente de validation&#xa0;:</translation>
    </message>
    <message>
        <source>Your email is not validated.</source>
        <translation>Votre adresse e-mail n&apos;est pas validée.</translation>
    </message>
    <message>
        <source>Resend a validation link</source>
        <translation>Renvoyer un lien de validation</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Nom d&apos;utilisateur&#xa0;:</translation>
    </message>
    <message>
        <source>Full name:</source>
        <translation>Nom complet&#xa0;:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Description&#xa0;:</translation>
    </message>
    <message>
        <source>User since:</source>
        <translation>Utilisateur depuis&#xa0;:</translation>
    </message>
    <message>
        <source>Country:</source>
        <translation>Pays&#xa0;:</translation>
    </message>
    <message>
        <source>Gender:</source>
        <translation>Sexe&#xa0;:</translation>
    </message>
    <message>
        <source>Age:</source>
        <translation>Âge&#xa0;:</translation>
    </message>
    <message>
        <source>Last connection:</source>
        <translation>Dernière connexion&#xa0;:</translation>
    </message>
    <message>
        <source>Number of contacts:</source>
        <translation>Nombre de contacts&#xa0;:</translation>
    </message>
    <message>
        <source>Maximum number of contacts:</source>
        <translation>Nombre maximal de contacts&#xa0;:</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version&#xa0;:</translation>
    </message>
    <message>
        <source>This the profile of a refused user, therefore the displayed information may not be complete</source>
        <translation>Ceci est le profil d&apos;un utilisateur qui a refusé votre invitation&#xa0;: les informations affichées peuvent être incomplètes</translation>
    </message>
    <message>
        <source>This is the profile of a user who refused your invitation joining you the following message:</source>
        <translation>Ceci est le profil d&apos;un utilisateur qui a refusé votre invitation avec le message suivant&#xa0;:</translation>
    </message>
    <message>
        <source>This the profile of an invited user, therefore the displayed information may not be complete</source>
        <translation>Ceci est le profil d&apos;un utilisateur invité&#xa0;: les informations affichées peuvent être incomplètes</translation>
    </message>
    <message>
        <source>This is the profile of an invited user whom you joined the following message:</source>
        <translation>Ceci est le profil d&apos;un utilisateur que vous avez invité avec le message suivant&#xa0;:</translation>
    </message>
    <message>
        <source>This the profile of a user who invites you</source>
        <translation>Ceci est le profil d&apos;un utilisateur qui vous invite</translation>
    </message>
    <message>
        <source>This the profile of a user who invites you, joining you the following message:</source>
        <translation>Ceci est le profil d&apos;un utilisateur qui vous invite avec le message suivant&#xa0;:</translation>
    </message>
    <message>
        <source>This the profile of a banned user, therefore the displayed information may not be complete</source>
        <translation>Ceci est le profil d&apos;un utilisateur bloqué&#xa0;: les informations affichées peuvent être incomplètes</translation>
    </message>
    <message>
        <source>Loading profile...</source>
        <translation>Chargement du profil...</translation>
    </message>
    <message>
        <source>An error occurred during profile loading</source>
        <translation>Une erreur s&apos;est produite lors du chargement du profil</translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation>%1 jours</translation>
    </message>
    <message>
        <source>No validated address</source>
        <translation>Aucune adresse validée</translation>
    </message>
    <message>
        <source>Your account is not visible to all users. You cannot be invited unless another user specifically know your username.</source>
        <translation>Votre compte n&apos;est pas visible par tous les utilisateurs. Vous ne pourrez être invité que par un utilisateur qui connaît précisément votre nom d&apos;utilisateur.</translation>
    </message>
    <message>
        <source>This user has reached his contacts limits</source>
        <translation>Cet utilisateur a atteint sa limite de contacts</translation>
    </message>
    <message>
        <source>Validation email sent.</source>
        <translation>E-mail de validation envoyé.</translation>
    </message>
</context>
<context>
    <name>WUserTags</name>
    <message>
        <source>Invalid tag. No space or special character allowed.</source>
        <translation>Hashtag invalide. Les espaces et les caractères spéciaux ne sont pas autorisés.</translation>
    </message>
</context>
<context>
    <name>WUsers</name>
    <message>
        <source>Users</source>
        <translation>Utilisateurs</translation>
    </message>
    <message>
        <source>Show unconnected users</source>
        <translation>Afficher les utilisateurs hors ligne</translation>
    </message>
    <message>
        <source>Show invited users</source>
        <translation>Afficher les utilisateurs invités</translation>
    </message>
</context>
<context>
    <name>WView</name>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Large icons</source>
        <translation>Grandes icônes</translation>
    </message>
    <message>
        <source>Small icons</source>
        <translation>Petites icônes</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Détails</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Trier par</translation>
    </message>
    <message>
        <source>Ascending order</source>
        <translation>Ordre croissant</translation>
    </message>
    <message>
        <source>Descending order</source>
        <translation>Ordre décroissant</translation>
    </message>
    <message>
        <source>Copy address</source>
        <translation>Copier l&apos;adresse</translation>
    </message>
    <message>
        <source>Paste image</source>
        <translation>Coller l&apos;image</translation>
    </message>
    <message>
        <source>%1 users</source>
        <translation>%1 utilisateurs</translation>
    </message>
</context>
<context>
    <name>WWindowTitle</name>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Contact us</source>
        <translation>Nous contacter</translation>
    </message>
    <message>
        <source>Ask for support from ${PRODUCTNAME}</source>
        <translation>Demander de l&apos;aide à ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>About ${PRODUCTNAME}</source>
        <translation>À propos de ${PRODUCTNAME}</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Version %1.%2%3</source>
        <translation>Version %1.%2%3</translation>
    </message>
    <message>
        <source>%1 edition</source>
        <translation>Édition %1</translation>
    </message>
    <message>
        <source>Copyright %1 the ${PRODUCTNAME} developers. All rights reserved.</source>
        <translation>Copyright %1 les développeurs de ${PRODUCTNAME}. Tous droits réservés.</translation>
    </message>
</context>
<context>
    <name>WWizard</name>
    <message>
        <source>&lt; &amp;Back</source>
        <translation>&lt; &amp;Précédent</translation>
    </message>
    <message>
        <source>&amp;Next &gt;</source>
        <translation>&amp;Suivant &gt;</translation>
    </message>
    <message>
        <source>&amp;Finish</source>
        <translation>&amp;Terminer</translation>
    </message>
    <message>
        <source>Please wait</source>
        <translation>Veuillez patienter</translation>
    </message>
</context>
<context>
    <name>tagEditor</name>
    <message>
        <source>Remove selected tag</source>
        <translation>Retirer le hashtag sélectionné</translation>
    </message>
    <message>
        <source>Add a tag</source>
        <translation>Ajouter un hashtag</translation>
    </message>
    <message>
        <source>Maximum number of tags reached (30)</source>
        <translation>Nombre maximal de hashtags atteint (30)</translation>
    </message>
</context>
</TS>
